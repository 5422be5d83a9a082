import { fireEvent, render, screen } from "@testing-library/react";
import type { FlowNode } from "../records";
import { requestNode, response } from "../testing/factories";
import { NodeSidePanel } from "./NodeSidePanel";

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

describe("the response viewer in the panel", () => {
  const answered = (id: string, body: string) =>
    requestNode(id, { method: "GET", response: response({ body }) });

  it("starts afresh when another node is selected", () => {
    const { rerender } = render(
      <NodeSidePanel node={answered("a", "{}")} setNodeData={() => {}} onClose={() => {}} />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Prettify" }));
    fireEvent.change(screen.getByPlaceholderText(/"type": "object"/), {
      target: { value: "{}" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Validar" }));
    expect(screen.getByText("✓ Schema válido — sin errores")).toBeInTheDocument();

    rerender(
      <NodeSidePanel node={answered("b", "[]")} setNodeData={() => {}} onClose={() => {}} />,
    );
    expect(screen.getByRole("button", { name: "Prettify" })).toBeInTheDocument();
    expect(screen.getByPlaceholderText(/"type": "object"/)).toHaveValue("");
    expect(screen.queryByText("✓ Schema válido — sin errores")).toBeNull();
  });
});
