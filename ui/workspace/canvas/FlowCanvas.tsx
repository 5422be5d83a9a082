// The node canvas. It holds no lists of its own: the workspace hands it the
// nodes, the edges and every operation that changes them.
import {
  Background,
  BackgroundVariant,
  ReactFlow,
  useReactFlow,
  type Connection,
  type Edge,
  type EdgeTypes,
  type OnBeforeDelete,
  type OnEdgesChange,
  type OnNodesChange,
  type XYPosition,
} from "@xyflow/react";
import {
  useCallback,
  useEffect,
  useMemo,
  type DragEvent,
  type MouseEvent,
  type MutableRefObject,
} from "react";
import { isLocked, type FlowEdge, type FlowNode } from "../records";
import { AnimatedEdge, FlowConnectionLine } from "./AnimatedEdge";
import { nodeTypes } from "../nodes/registry";
import { isValidFlowConnection } from "./connection";

export const DRAG_DATA_TYPE = "application/reactflow";

export const edgeTypes: EdgeTypes = { animated: AnimatedEdge };

export type FocusNode = (nodeId: string) => void;

export type FlowCanvasProps = {
  nodes: FlowNode[];
  edges: FlowEdge[];
  onNodesChange: OnNodesChange<FlowNode>;
  onEdgesChange: OnEdgesChange<FlowEdge>;
  onConnect(connection: Connection): void;
  /** Narrows what the library's own delete key removes. */
  onBeforeDelete?: OnBeforeDelete<FlowNode, FlowEdge>;
  addNodeToCanvas(type: string, position?: XYPosition): void;
  onNodeSelect(node: FlowNode | null): void;
  onNodeContext(event: MouseEvent, node: FlowNode): void;
  /** Set by the canvas: centres the viewport on a node and selects it. */
  focusNodeRef: MutableRefObject<FocusNode | null>;
  dark?: boolean;
};

export function FlowCanvas({
  nodes,
  edges,
  onNodesChange,
  onEdgesChange,
  onConnect,
  onBeforeDelete,
  addNodeToCanvas,
  onNodeSelect,
  onNodeContext,
  focusNodeRef,
  dark = false,
}: FlowCanvasProps) {
  const { screenToFlowPosition, setCenter } = useReactFlow();
  const types = useMemo(() => new Map(nodes.map((n) => [n.id, n.type])), [nodes]);
  const isValidConnection = useCallback(
    (c: Connection | Edge) => isValidFlowConnection(c, types),
    [types],
  );

  useEffect(() => {
    focusNodeRef.current = (nodeId) => {
      const node = nodes.find((n) => n.id === nodeId);
      if (!node) return;
      void Promise.resolve(
        setCenter(node.position.x + 150, node.position.y + 50, { zoom: 1.2, duration: 300 }),
      ).then(() => onNodeSelect(node));
    };
  }, [nodes, setCenter, onNodeSelect, focusNodeRef]);

  const onDragOver = (event: DragEvent) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = "move";
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    const type = event.dataTransfer.getData(DRAG_DATA_TYPE);
    if (!type) return;
    addNodeToCanvas(type, screenToFlowPosition({ x: event.clientX, y: event.clientY }));
  };

  return (
    <div
      className="h-full w-full"
      onDragOver={onDragOver}
      onDrop={onDrop}
      data-testid="flow-canvas"
    >
      <ReactFlow<FlowNode, FlowEdge>
        nodes={nodes}
        edges={edges}
        nodeTypes={nodeTypes}
        edgeTypes={edgeTypes}
        onNodesChange={onNodesChange}
        onEdgesChange={onEdgesChange}
        onConnect={onConnect}
        onBeforeDelete={onBeforeDelete}
        isValidConnection={isValidConnection}
        onNodeClick={(_, node) => {
          if (!isLocked(node)) onNodeSelect(node);
        }}
        onPaneClick={() => onNodeSelect(null)}
        onNodeContextMenu={(event, node) => {
          event.preventDefault();
          onNodeContext(event, node);
        }}
        connectionLineComponent={FlowConnectionLine}
        defaultEdgeOptions={{ type: "animated" }}
        colorMode={dark ? "dark" : "light"}
        zoomOnScroll
        zoomOnPinch
        panOnDrag
        fitView
        style={{ width: "100%", height: "100%" }}
        proOptions={{ hideAttribution: true }}
      >
        <Background variant={BackgroundVariant.Dots} color="#a1a1aa" gap={20} size={1.5} />
      </ReactFlow>
    </div>
  );
}
