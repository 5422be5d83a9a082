import { ReactFlowProvider, type NodeProps } from "@xyflow/react";
import { fireEvent, render, screen } from "@testing-library/react";
import type { MethodFlowNode } from "../records";
import { useExecutionStore } from "../run/executionStore";
import { isValidFlowConnection } from "./connection";
import { RequestNode } from "./RequestNode";
import { installCanvasPolyfills } from "./testing/polyfills";

installCanvasPolyfills();

describe("connection rule", () => {
  const types = new Map([
    ["u", "url"],
    ["m", "method"],
    ["m2", "method"],
  ]);
  it.each([
    ["u", "m", true],
    ["m", "m2", true],
    ["m", "m", true],
    ["m", "u", false],
    ["u", "u", false],
    ["u", "unknown", false],
    ["unknown", "m", false],
    ["", "m", false],
  ])("%s → %s is %s", (source, target, valid) => {
    expect(
      isValidFlowConnection({ source, target, sourceHandle: null, targetHandle: null }, types),
    ).toBe(valid);
  });
});

describe("RequestNode", () => {
  const props = (data: MethodFlowNode["data"]) =>
    ({ id: "r", data, selected: false, type: "method" }) as unknown as NodeProps<MethodFlowNode>;
  const show = (data: MethodFlowNode["data"]) =>
    render(
      <ReactFlowProvider>
        <RequestNode {...props(data)} />
      </ReactFlowProvider>,
    );

  beforeEach(() => useExecutionStore.setState({ loading: {}, executeFn: null }));

  it("draws an unknown method in grey and still runs it", () => {
    const executeFn = vi.fn();
    useExecutionStore.setState({ executeFn });
    show({ method: "HEAD", repeatCount: 2 });
    expect(screen.getByText("HEAD")).toHaveStyle({ color: "#a1a1aa" });
    expect(screen.getByText("×2")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: /Ejecutar/ }));
    expect(executeFn).toHaveBeenCalledWith("r");
  });

  it.each([
    ["locked", { method: "GET", locked: true }, {}, "Bloqueado"],
    ["sending", { method: "GET" }, { r: true }, "Enviando..."],
  ])("while %s the run button is disabled", (_, data, loading, label) => {
    const executeFn = vi.fn();
    useExecutionStore.setState({ executeFn, loading });
    show(data);
    const button = screen.getByRole("button", { name: new RegExp(label) });
    expect(button).toBeDisabled();
    fireEvent.click(button);
    expect(executeFn).not.toHaveBeenCalled();
  });

  it("shows no repeat badge for a single run", () => {
    show({ method: "GET", repeatCount: 1 });
    expect(screen.queryByText(/×/)).toBeNull();
  });
});
