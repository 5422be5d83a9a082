import { ReactFlowProvider, type NodeProps } from "@xyflow/react";
import { createEvent, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { FlowNode, MethodFlowNode } from "../records";
import { DRAG_DATA_TYPE, FlowCanvas, type FocusNode } from "./FlowCanvas";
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

describe("FlowCanvas", () => {
  function mount(nodes: FlowNode[] = []) {
    const props = {
      addNodeToCanvas: vi.fn(),
      onNodeSelect: vi.fn(),
      focusNodeRef: { current: null as FocusNode | null },
    };
    render(
      <ReactFlowProvider>
        <FlowCanvas
          nodes={nodes}
          edges={[]}
          onNodesChange={() => {}}
          onEdgesChange={() => {}}
          onConnect={() => {}}
          onNodeContext={() => {}}
          {...props}
        />
      </ReactFlowProvider>,
    );
    return props;
  }
  const drop = (type: string) => {
    const dataTransfer = {
      getData: (t: string) => (t === DRAG_DATA_TYPE ? type : ""),
      dropEffect: "",
    };
    const target = screen.getByTestId("flow-canvas");
    fireEvent.dragOver(target, { dataTransfer });
    // jsdom has no DragEvent, so the pointer position is put on the event by hand.
    const event = createEvent.drop(target, { dataTransfer });
    Object.assign(event, { clientX: 120, clientY: 80 });
    fireEvent(target, event);
    return dataTransfer;
  };

  it("adds a dropped palette type at the drop point and accepts the drag as a move", () => {
    const { addNodeToCanvas } = mount();
    const dataTransfer = drop("post");
    expect(dataTransfer.dropEffect).toBe("move");
    expect(addNodeToCanvas).toHaveBeenCalledWith("post", { x: 120, y: 80 });
  });

  it("ignores a drop without a palette type", () => {
    const { addNodeToCanvas } = mount();
    drop("");
    expect(addNodeToCanvas).not.toHaveBeenCalled();
  });

  it("focuses a known node, locked or not, and ignores unknown ids", async () => {
    const node: FlowNode = {
      id: "n",
      type: "url",
      position: { x: 0, y: 0 },
      data: { locked: true },
    };
    const { focusNodeRef, onNodeSelect } = mount([node]);
    focusNodeRef.current!("missing");
    focusNodeRef.current!("n");
    await waitFor(() => expect(onNodeSelect).toHaveBeenCalledWith(node));
    expect(onNodeSelect).toHaveBeenCalledTimes(1);
  });
});
