import { ReactFlowProvider, type NodeProps } from "@xyflow/react";
import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import type { MethodFlowNode, NodeDataPatch } from "../records";
import { mergeData } from "../frame/operations";
import { useExecutionStore } from "../run/executionStore";
import { MethodInspector } from "./MethodInspector";
import { MethodNode } from "./MethodNode";
import { clampRepeatCount, formRows } from "./requestRules";

/** The inspector over a live node, as the workspace holds it; every patch is recorded. */
function renderRequest(data: MethodFlowNode["data"]) {
  const patches: NodeDataPatch[] = [];
  let current: MethodFlowNode = { id: "n", type: "method", position: { x: 0, y: 0 }, data };
  function Host() {
    const [node, setNode] = useState(current);
    current = node;
    return (
      <MethodInspector
        node={node}
        setNodeData={(_, fields) => {
          patches.push(fields);
          setNode((n) => ({ ...n, data: mergeData(n.data, fields) }));
        }}
      />
    );
  }
  render(<Host />);
  return { patches, data: () => current.data };
}

describe("repeat count", () => {
  it.each([
    ["150", 99],
    ["-3", 1],
    ["", 1],
    ["0", 1],
    ["abc", 1],
    ["2.7", 2],
    ["42", 42],
  ])("typing %j stores %i", (text, stored) => {
    expect(clampRepeatCount(text)).toBe(stored);
  });

  it("stores the clamped count as the user types and shows it when the field is left", () => {
    const { data } = renderRequest({ method: "GET", repeatCount: 3 });
    const input = screen.getByLabelText("Repetir");
    fireEvent.change(input, { target: { value: "150" } });
    expect(data().repeatCount).toBe(99);
    fireEvent.change(input, { target: { value: "" } });
    expect(data().repeatCount).toBe(1);
    fireEvent.blur(input);
    expect(input).toHaveValue(1);
  });
});

describe("body editors", () => {
  it("switching a JSON object body to form shows one empty row and stores the whole row list", () => {
    const { data } = renderRequest({ method: "POST", body: '{"x": 1}', bodyType: "json" });
    fireEvent.click(screen.getByRole("button", { name: "FORM" }));
    expect(data().body).toBe('{"x": 1}');
    const [key] = screen.getAllByRole("textbox");
    expect(key).toHaveValue("");
    fireEvent.change(key, { target: { value: "a" } });
    fireEvent.change(screen.getAllByRole("textbox")[1], { target: { value: "1" } });
    expect(data().body).toBe('[{"key":"a","value":"1"}]');
  });

  it.each([
    [undefined, [{ key: "", value: "" }]],
    ["", [{ key: "", value: "" }]],
    ["{broken", [{ key: "", value: "" }]],
    ['{"a":1}', [{ key: "", value: "" }]],
    ['[{"key":1}]', [{ key: "", value: "" }]],
    ["[]", []],
    [
      '[{"key":"k","value":"v"},{"key":"","value":""}]',
      [
        { key: "k", value: "v" },
        { key: "", value: "" },
      ],
    ],
  ])("the form editor reads %j as %j", (body, rows) => {
    expect(formRows(body)).toEqual(rows);
  });

  it("shows the JSON template only for an absent body, without storing it", () => {
    const { patches } = renderRequest({ method: "POST" });
    expect(screen.getByRole("textbox", { name: "Body" })).toHaveValue("{\n  \n}");
    expect(patches).toEqual([]);
    renderRequest({ method: "POST", body: "", bodyType: "json" });
    expect(screen.getAllByRole("textbox", { name: "Body" })[1]).toHaveValue("");
  });
});

describe("method and auth buttons", () => {
  it.each([
    ["GET", "GET"],
    ["UPDATE", "UPDATE"],
    ["PUT", null],
    ["PATCH", null],
  ])("a %s node shows %s active", (method, active) => {
    renderRequest({ method });
    const pressed = screen
      .getByRole("group", { name: "Method" })
      .querySelectorAll('[aria-pressed="true"]');
    expect(Array.from(pressed).map((b) => b.textContent)).toEqual(active ? [active] : []);
  });

  it("pressing a method button sets it", () => {
    const { data } = renderRequest({ method: "PUT" });
    fireEvent.click(screen.getByRole("button", { name: "DELETE" }));
    expect(data().method).toBe("DELETE");
  });

  it("an imported node with auth 'none' shows no active auth and no value field", () => {
    renderRequest({ method: "GET", auth: "none" });
    const group = screen.getByRole("group", { name: "Auth" });
    expect(group.querySelectorAll('[aria-pressed="true"]')).toHaveLength(0);
    expect(screen.queryByLabelText("Valor de autenticación")).toBeNull();
  });

  it.each([
    ["Basic", "usuario:contraseña"],
    ["Bearer", "Token"],
  ])("%s asks for its value", (auth, placeholder) => {
    const { data } = renderRequest({ method: "GET" });
    fireEvent.click(screen.getByRole("button", { name: auth }));
    const field = screen.getByLabelText("Valor de autenticación");
    expect(field).toHaveAttribute("placeholder", placeholder);
    fireEvent.change(field, { target: { value: "abc" } });
    expect(data()).toMatchObject({ auth, authValue: "abc" });
  });
});

describe("MethodNode", () => {
  const props = (data: MethodFlowNode["data"]) =>
    ({ id: "r", data, selected: false, type: "method" }) as unknown as NodeProps<MethodFlowNode>;
  const show = (data: MethodFlowNode["data"]) =>
    render(
      <ReactFlowProvider>
        <MethodNode {...props(data)} />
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
