// What a change on a large canvas redraws. The canvas library re-renders a
// node's wrapper whenever the props it hands all nodes change, and a node's
// view whenever any of its node props change; on a canvas of a thousand nodes
// either one turns a single move into a thousand redraws.
import type { EdgeProps } from "@xyflow/react";
import { fireEvent, screen } from "@testing-library/react";
import { createElement, type ComponentType } from "react";
import type { FlowEdge, FlowNode } from "../records";
import { edge, requestNode, urlNode } from "../testing/factories";
import { installCanvasPolyfills } from "../testing/polyfills";
import { nodeEl, showCanvas } from "../testing/canvas";
import { useUndoStore } from "../undo/undoStore";

installCanvasPolyfills();

const count = (map: Map<string, number>, id: string) => map.set(id, (map.get(id) ?? 0) + 1);
/** Times each node's wrapper (the library's per-node component) rendered, by node id. */
const wrappers = new Map<string, number>();
/** Times each edge rendered, by edge id. */
const edges = new Map<string, number>();
/** Times any node view drew its content: each kind's view draws one of these icons. */
const views = { count: 0 };

// Counting stand-ins around the real components. They are not memoised, so
// they render exactly when the library re-renders what holds them.
vi.mock("../nodes/registry", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../nodes/registry")>();
  const counted = (View: ComponentType<{ id: string }>) => (props: { id: string }) => {
    count(wrappers, props.id);
    return createElement(View, props);
  };
  return {
    ...actual,
    nodeTypes: Object.fromEntries(
      Object.entries(actual.nodeTypes).map(([type, View]) => [type, counted(View as never)]),
    ),
  };
});
vi.mock("./AnimatedEdge", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./AnimatedEdge")>();
  return {
    ...actual,
    AnimatedEdge: (props: EdgeProps) => {
      count(edges, props.id);
      return createElement(actual.AnimatedEdge, props);
    },
  };
});
vi.mock("../../shell/icons", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../shell/icons")>();
  const drawn =
    <P extends object>(Icon: ComponentType<P>) =>
    (props: P) => {
      views.count++;
      return createElement(Icon, props);
    };
  return { ...actual, PlayIcon: drawn(actual.PlayIcon), LinkIcon: drawn(actual.LinkIcon) };
});

/** Ten groups of a URL node feeding two request nodes, all in view. */
function groups(): { nodes: FlowNode[]; edges: FlowEdge[] } {
  const nodes: FlowNode[] = [];
  const links: FlowEdge[] = [];
  for (let g = 0; g < 10; g++) {
    nodes.push(urlNode(`u${g}`), requestNode(`a${g}`), requestNode(`b${g}`, { method: "POST" }));
    links.push(edge(`u${g}`, `a${g}`), edge(`u${g}`, `b${g}`));
  }
  return { nodes, edges: links };
}

function showGroups() {
  const { nodes, edges: links } = groups();
  showCanvas(nodes, links);
}
const reset = () => {
  wrappers.clear();
  edges.clear();
  views.count = 0;
};

beforeEach(() => {
  localStorage.clear();
  useUndoStore.setState({ past: [], future: [] });
});

describe("redraws on a canvas of many nodes", () => {
  it("moving one node redraws that node's wrapper and edges only, not its content", () => {
    showGroups();
    expect(document.querySelectorAll(".react-flow__node")).toHaveLength(30);
    fireEvent.click(nodeEl("a3"));
    const before = nodeEl("a3").style.transform;
    reset();
    // The library's own keyboard move: a position change through the change stream.
    fireEvent.keyDown(nodeEl("a3"), { key: "ArrowRight" });
    expect(nodeEl("a3").style.transform).not.toBe(before);
    expect([...wrappers.keys()]).toEqual(["a3"]);
    expect([...edges.keys()]).toEqual(["u3->a3"]);
    expect(views.count).toBe(0);
  });

  it("auto-layout moves every node without redrawing any node's content", () => {
    showGroups();
    const before = nodeEl("u0").style.transform;
    reset();
    fireEvent.click(screen.getByLabelText("Auto-layout nodos"));
    expect(nodeEl("u0").style.transform).not.toBe(before);
    expect(views.count).toBe(0);
  });

  it("an edit redraws the edited node's content alone", () => {
    showGroups();
    reset();
    fireEvent.change(nodeEl("u4").querySelector("input")!, { target: { value: "http://h" } });
    expect(views.count).toBe(1);
    expect([...wrappers.keys()]).toEqual(["u4"]);
  });
});
