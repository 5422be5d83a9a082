import { act, renderHook } from "@testing-library/react";
import type { FlowEdge, FlowNode, MethodNodeData } from "../records";
import { requestNode, response } from "../testing/factories";
import { createUndoStore, UNDO_BUDGET, UNDO_KEPT, useUndoRedo, useUndoStore } from "./undoStore";
import {
  handleCanvasKey,
  useCanvasShortcuts,
  type CanvasShortcutOptions,
} from "./useCanvasShortcuts";

const node = (id: string, locked = false) => requestNode(id, { method: "GET", locked });

describe("UndoStore", () => {
  it("keeps the last 50 snapshots as deep copies", () => {
    const store = createUndoStore();
    const live = [node("a")];
    for (let i = 0; i < 55; i++) {
      live[0].position = { x: i, y: 0 };
      store.getState().takeSnapshot(live, []);
    }
    const { past } = store.getState();
    expect(past).toHaveLength(50);
    expect(past[0].nodes[0].position.x).toBe(5);
    expect(past[49].nodes[0].position.x).toBe(54);
    live[0].position.x = 999;
    expect(past[49].nodes[0].position.x).toBe(54);
  });

  it("bounds the past by size, keeping the newest few whatever their size", () => {
    const store = createUndoStore();
    // A group whose stored answers fill half the budget.
    const big = requestNode("big", { method: "GET", body: "x".repeat(UNDO_BUDGET / 2) });
    for (let i = 0; i < UNDO_KEPT + 3; i++) store.getState().takeSnapshot([big], []);
    expect(store.getState().past).toHaveLength(UNDO_KEPT);

    // Small steps after it: of the large ones, only what fits stays.
    for (let i = 0; i < 10; i++) store.getState().takeSnapshot([node("a")], []);
    expect(store.getState().past).toHaveLength(11);
    let canvas = { nodes: [node("a")], edges: [] as FlowEdge[] };
    for (let i = 0; i < 11; i++) canvas = store.getState().undo(canvas.nodes, canvas.edges)!;
    expect(canvas.nodes[0].data).toEqual(big.data);
    expect(store.getState().undo(canvas.nodes, canvas.edges)).toBeNull();
  });

  it("shares answers with the live nodes, copying the rest, and counts them against the budget", () => {
    const store = createUndoStore();
    const answer = response({ body: "x".repeat(UNDO_BUDGET / 2) });
    const data: MethodNodeData = { method: "GET", response: answer, responses: [answer], body: "" };
    const live = requestNode("r", data);
    for (let i = 0; i < UNDO_KEPT + 3; i++) store.getState().takeSnapshot([live], []);
    const { past } = store.getState();
    expect(past).toHaveLength(UNDO_KEPT);
    const kept = past[0].nodes[0].data as MethodNodeData;
    expect(kept.response).toBe(answer);
    expect(kept.responses![0]).toBe(answer);
    expect(Object.keys(kept)).toEqual(Object.keys(data));
    data.method = "POST";
    expect(kept.method).toBe("GET");
  });

  it("undoes and redoes a series of changes and answers null with nothing to restore", () => {
    const store = createUndoStore();
    const s = () => store.getState();
    expect(s().undo([], [])).toBeNull();
    expect(s().redo([], [])).toBeNull();

    const state0: FlowNode[] = [];
    const state1 = [node("a")];
    const state2 = [node("a"), node("b")];
    const edges2: FlowEdge[] = [{ id: "e", source: "a", target: "b", type: "animated" }];
    s().takeSnapshot(state0, []);
    s().takeSnapshot(state1, []);

    let canvas = { nodes: state2, edges: edges2 };
    for (const expected of [["a"], []]) {
      canvas = s().undo(canvas.nodes, canvas.edges)!;
      expect(canvas.nodes.map((n) => n.id)).toEqual(expected);
    }
    expect(s().undo(canvas.nodes, canvas.edges)).toBeNull();
    for (const expected of [["a"], ["a", "b"]]) {
      canvas = s().redo(canvas.nodes, canvas.edges)!;
      expect(canvas.nodes.map((n) => n.id)).toEqual(expected);
    }
    expect(canvas.edges).toEqual(edges2);
    expect(s().redo(canvas.nodes, canvas.edges)).toBeNull();
  });

  it("a new snapshot after an undo empties the redo list", () => {
    const store = createUndoStore();
    store.getState().takeSnapshot([], []);
    store.getState().undo([node("a")], []);
    expect(store.getState().future).toHaveLength(1);
    store.getState().takeSnapshot([], []);
    expect(store.getState().future).toHaveLength(0);
  });

  it("useUndoRedo observes whether each direction is possible", () => {
    const { result } = renderHook(() => useUndoRedo());
    expect(result.current.canUndo).toBe(false);
    act(() => useUndoStore.getState().takeSnapshot([], []));
    expect(result.current.canUndo).toBe(true);
    act(() => {
      result.current.undo([], []);
    });
    expect(result.current).toMatchObject({ canUndo: false, canRedo: true });
  });
});

describe("canvas shortcuts", () => {
  function setup(nodes: FlowNode[], selected: FlowNode | null) {
    const snapshot = { nodes: [node("restored")], edges: [] };
    const o: CanvasShortcutOptions = {
      undo: vi.fn(() => snapshot),
      redo: vi.fn(() => snapshot),
      applySnapshot: vi.fn(),
      nodes,
      edges: [],
      selectedNode: selected,
      deleteNode: vi.fn(),
      enabled: true,
    };
    return o;
  }
  const press = (init: KeyboardEventInit, target: EventTarget = document.body) => {
    const e = new KeyboardEvent("keydown", { cancelable: true, ...init });
    Object.defineProperty(e, "target", { value: target });
    return e;
  };

  it.each([
    ["Ctrl+Z", { key: "z", ctrlKey: true }, "undo"],
    ["Cmd+Z", { key: "z", metaKey: true }, "undo"],
    ["Ctrl+Shift+Z", { key: "Z", ctrlKey: true, shiftKey: true }, "redo"],
    ["Ctrl+Shift+Z with Caps Lock", { key: "z", ctrlKey: true, shiftKey: true }, "redo"],
    ["Ctrl+Y", { key: "y", ctrlKey: true }, "redo"],
    ["Ctrl+Shift+Y", { key: "Y", ctrlKey: true, shiftKey: true }, "redo"],
  ] as const)("%s calls %s and applies the snapshot, even inside a text field", (_, init, fn) => {
    const o = setup([], null);
    const e = press(init, document.createElement("input"));
    handleCanvasKey(e, o);
    expect(o[fn]).toHaveBeenCalledWith(o.nodes, o.edges);
    expect(o[fn === "undo" ? "redo" : "undo"]).not.toHaveBeenCalled();
    expect(e.defaultPrevented).toBe(true);
    expect(o.applySnapshot).toHaveBeenCalledWith(
      expect.objectContaining({ nodes: [expect.objectContaining({ id: "restored" })] }),
    );
  });

  it("applies nothing when there is nothing to undo", () => {
    const o = setup([], null);
    o.undo = vi.fn(() => null);
    handleCanvasKey(press({ key: "z", ctrlKey: true }), o);
    expect(o.applySnapshot).not.toHaveBeenCalled();
  });

  it.each(["Delete", "Supr", "Backspace"])("%s on the canvas deletes the selected node", (key) => {
    const a = node("a");
    const o = setup([a], a);
    const e = press({ key });
    handleCanvasKey(e, o);
    expect(o.deleteNode).toHaveBeenCalledWith(a);
    expect(e.defaultPrevented).toBe(true);
  });

  it.each([
    ["typing in an input", "input"],
    ["typing in a text area", "textarea"],
    ["in a selection list", "select"],
  ])("Delete does nothing while %s", (_, tag) => {
    const a = node("a");
    const o = setup([a], a);
    const e = press({ key: "Delete" }, document.createElement(tag));
    handleCanvasKey(e, o);
    expect(o.deleteNode).not.toHaveBeenCalled();
    expect(e.defaultPrevented).toBe(false);
  });

  it("Delete does nothing inside an editable element", () => {
    const a = node("a");
    const o = setup([a], a);
    const host = document.createElement("div");
    host.setAttribute("contenteditable", "true");
    const inner = document.createElement("span");
    host.append(inner);
    handleCanvasKey(press({ key: "Delete" }, inner), o);
    expect(o.deleteNode).not.toHaveBeenCalled();
  });

  it("Backspace does nothing when the selected node is locked in the current list", () => {
    const selectedBeforeLock = node("a");
    const o = setup([node("a", true)], selectedBeforeLock);
    handleCanvasKey(press({ key: "Backspace" }), o);
    expect(o.deleteNode).not.toHaveBeenCalled();
  });

  it("Delete without a selected node does nothing", () => {
    const o = setup([node("a")], null);
    handleCanvasKey(press({ key: "Delete" }), o);
    expect(o.deleteNode).not.toHaveBeenCalled();
  });
});

describe("useCanvasShortcuts", () => {
  it("listens on the window while mounted and the canvas is on screen", () => {
    const undo = vi.fn(() => null);
    const deleteNode = vi.fn();
    const selected = node("a");
    const options: CanvasShortcutOptions = {
      undo,
      redo: vi.fn(() => null),
      applySnapshot: vi.fn(),
      nodes: [],
      edges: [],
      selectedNode: null,
      deleteNode: vi.fn(),
      enabled: true,
    };
    const { unmount, rerender } = renderHook((o) => useCanvasShortcuts(o), {
      initialProps: options,
    });
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "z", ctrlKey: true }));
    expect(undo).toHaveBeenCalledTimes(1);

    // Another screen in the canvas's place (the mock manager's text fields):
    // neither undo nor Backspace may touch the hidden canvas.
    rerender({ ...options, nodes: [selected], selectedNode: selected, deleteNode, enabled: false });
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "z", ctrlKey: true }));
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Backspace" }));
    expect(undo).toHaveBeenCalledTimes(1);
    expect(deleteNode).not.toHaveBeenCalled();

    rerender(options);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "z", ctrlKey: true }));
    expect(undo).toHaveBeenCalledTimes(2);
    unmount();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "z", ctrlKey: true }));
    expect(undo).toHaveBeenCalledTimes(2);
  });
});
