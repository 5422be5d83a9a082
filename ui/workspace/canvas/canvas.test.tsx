import { ReactFlowProvider } from "@xyflow/react";
import { createEvent, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { FlowNode } from "../records";
import { DRAG_DATA_TYPE, FlowCanvas, type FocusNode } from "./FlowCanvas";
import { isValidFlowConnection } from "./connection";
import { installCanvasPolyfills } from "../testing/polyfills";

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
