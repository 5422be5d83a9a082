import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import type { FlowNode, MethodFlowNode, NodeDataPatch } from "../records";
import { mergeData } from "../frame/operations";
import { NodeSidePanel } from "./NodeSidePanel";
import { RequestInspector } from "./RequestInspector";
import { clampRepeatCount, formRows } from "./rules";

/** The inspector over a live node, as the workspace holds it; every patch is recorded. */
function renderRequest(data: MethodFlowNode["data"]) {
  const patches: NodeDataPatch[] = [];
  let current: MethodFlowNode = { id: "n", type: "method", position: { x: 0, y: 0 }, data };
  function Host() {
    const [node, setNode] = useState(current);
    current = node;
    return (
      <RequestInspector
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

describe("NodeSidePanel", () => {
  const node = (data: object, type = "method") =>
    ({ id: "n", type, position: { x: 0, y: 0 }, data }) as FlowNode;

  it.each([
    [node({}), "Method", "rgb(161, 161, 170)"],
    [node({ method: "HEAD" }), "HEAD", "rgb(161, 161, 170)"],
    [node({ method: "POST" }), "POST", "rgb(59, 130, 246)"],
    [node({}, "url"), "URL", "rgb(16, 185, 129)"],
  ])("names the node and colours its dot", (n, label, color) => {
    render(<NodeSidePanel node={n} setNodeData={() => {}} onClose={() => {}} />);
    const title = screen.getByText(label, { selector: "header span" });
    expect((title.previousElementSibling as HTMLElement).style.background).toBe(color);
  });

  it("toggles the lock through setNodeData", () => {
    const setNodeData = vi.fn();
    render(
      <NodeSidePanel
        node={node({ locked: true }, "url")}
        setNodeData={setNodeData}
        onClose={() => {}}
      />,
    );
    fireEvent.click(screen.getByLabelText("Desbloquear nodo"));
    expect(setNodeData).toHaveBeenCalledWith("n", { locked: false });
  });
});
