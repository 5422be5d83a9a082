// Nodes the page has not drawn yet: the canvas draws an edge to one without
// drawing it, and what the workspace keeps never carries the placeholder
// handles the canvas library was handed.
import { act, fireEvent, screen } from "@testing-library/react";
import type { FlowEdge, FlowNode } from "../records";
import { edge, requestNode, urlNode } from "../testing/factories";
import { installCanvasPolyfills } from "../testing/polyfills";
import { findNodeEl, nodeEl, showCanvas } from "../testing/canvas";
import { useUndoStore } from "../undo/undoStore";
import { withPlaceholderHandles } from "./unmeasured";

installCanvasPolyfills();

beforeEach(() => {
  localStorage.clear();
  useUndoStore.setState({ past: [], future: [] });
});
afterEach(() => vi.restoreAllMocks());

const edgePath = (id: string) =>
  document.querySelector(`.react-flow__edge[data-id="${id}"] path[d]`)?.getAttribute("d");

/** The lists the workspace keeps, as "Guardar" writes them. */
async function saved(): Promise<{ nodes: FlowNode[]; edges: FlowEdge[] }> {
  let blob: Blob | undefined;
  URL.createObjectURL = vi.fn((b: Blob) => ((blob = b), "blob:flow"));
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
  fireEvent.click(screen.getByTitle("Guardar flujo"));
  return JSON.parse(await blob!.text()) as { nodes: FlowNode[]; edges: FlowEdge[] };
}
const placeholders = (nodes: FlowNode[]) =>
  nodes.filter((n) => "handles" in n || "initialWidth" in n || "initialHeight" in n);

describe("nodes the page has not drawn", () => {
  it("a node far out of view is not drawn, yet its edge into the view is, and nothing stored changes", async () => {
    const far = { ...requestNode("far"), position: { x: 4000, y: 0 } };
    // The view fits the first canvas shown; the far node comes after.
    showCanvas([urlNode("u")]);
    act(() =>
      useUndoStore.setState({ past: [{ nodes: [urlNode("u"), far], edges: [edge("u", "far")] }] }),
    );
    fireEvent.click(screen.getByLabelText("Deshacer (Ctrl+Z)"));
    expect(findNodeEl("u")).not.toBeNull();
    expect(findNodeEl("far")).toBeNull();
    // Ends at the far node's left handle: its usual size, handle centred on the border.
    expect(edgePath("u->far")).toMatch(/ 3996,40$/);

    const { nodes } = await saved();
    expect(placeholders(nodes)).toEqual([]);
    expect(nodes.find((n) => n.id === "far")).toEqual(far);
    expect(nodes.find((n) => n.id === "u")?.measured).toEqual({ width: 200, height: 100 });
  });

  it("the first view fits the nodes not drawn yet as well", () => {
    showCanvas([urlNode("u"), { ...requestNode("far"), position: { x: 4000, y: 0 } }]);
    // Fitting the URL node alone would zoom in to the most.
    expect(document.querySelector<HTMLElement>(".react-flow__viewport")!.style.transform).toMatch(
      /scale\(0\.5\)/,
    );
  });

  it("a node whose stored size the page confirms is selected, edited and duplicated as stored", async () => {
    // jsdom draws every node at 200 by 100: the library sees no change of size.
    const node = { ...urlNode("u", { url: "http://a" }), measured: { width: 200, height: 100 } };
    showCanvas([node]);
    fireEvent.click(nodeEl("u"));
    expect(screen.getByRole("complementary", { name: "Inspector" })).toBeInTheDocument();
    fireEvent.change(nodeEl("u").querySelector("input")!, { target: { value: "http://b" } });
    fireEvent.contextMenu(nodeEl("u"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Duplicar" }));

    const { nodes } = await saved();
    expect(nodes).toHaveLength(2);
    expect(placeholders(nodes)).toEqual([]);
    expect(nodes.map((n) => n.data)).toEqual([{ url: "http://b" }, { url: "http://b" }]);
  });

  it("leaves a node that places its own handles or size as it is", () => {
    const own = { ...requestNode("r"), initialWidth: 50, initialHeight: 20 };
    expect(withPlaceholderHandles(own)).toBe(own);
    const handles = { ...urlNode("h"), handles: [] };
    expect(withPlaceholderHandles(handles)).toBe(handles);
    // Its stored size places the handles when it has one.
    const sized = withPlaceholderHandles({ ...urlNode("s"), measured: { width: 300, height: 60 } });
    expect(sized.handles?.map(({ x, y, position }) => [position, x, y])).toEqual([
      ["left", -4, 25],
      ["right", 294, 25],
    ]);
  });
});
