// The node canvas. It holds no lists of its own: the workspace hands it the
// nodes, the edges and every operation that changes them.
import {
  Background,
  BackgroundVariant,
  ReactFlow,
  useReactFlow,
  type Viewport,
  type Connection,
  type Edge,
  type EdgeTypes,
  type NodeChange,
  type OnBeforeDelete,
  type OnEdgesChange,
  type OnNodesChange,
  type XYPosition,
} from "@xyflow/react";
import {
  useCallback,
  useEffect,
  useMemo,
  useRef,
  type DragEvent,
  type MouseEvent,
  type MutableRefObject,
} from "react";
import { isLocked, type FlowEdge, type FlowNode } from "../records";
import { AnimatedEdge, FlowConnectionLine } from "./AnimatedEdge";
import { nodeTypes } from "../nodes/registry";
import { isValidFlowConnection } from "./connection";
import { withoutPlaceholderHandles, withPlaceholderHandles } from "./unmeasured";

export const DRAG_DATA_TYPE = "application/reactflow";

export const edgeTypes: EdgeTypes = { animated: AnimatedEdge };

// Props the canvas library copies into its store: a new object on every
// render would wake every node and edge on the canvas.
const defaultEdgeOptions = { type: "animated" };
const proOptions = { hideAttribution: true };
const fullSize = { width: "100%", height: "100%" };
// The view fits every node, those not drawn yet (see ./unmeasured) at their
// placeholder size; the canvas hides no nodes.
const fitViewOptions = { includeHiddenNodes: true };
// The canvas keeps on the page only the nodes and edges in view (a node not
// yet measured is handed over with placeholder handles, so that an edge to it
// is drawn without drawing it): every edge's dash runs for ever, and the
// engine pays for an off-screen one on every frame much as for one in view.
const onlyInView = true;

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
  /** Where the view starts instead of fitting the nodes (a canvas brought back). */
  initialViewport?: Viewport;
  /** Called once the canvas is drawn and its view set up, at each showing. */
  onShown?(): void;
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
  initialViewport,
  onShown,
}: FlowCanvasProps) {
  const { screenToFlowPosition, setCenter } = useReactFlow();
  // The handlers below read the lists through refs so that they stay the same
  // functions while nodes move: the library re-renders every node whose
  // handlers change.
  const types = useMemo(() => new Map(nodes.map((n) => [n.id, n.type])), [nodes]);
  const typesRef = useRef(types);
  typesRef.current = types;
  const nodesRef = useRef(nodes);
  nodesRef.current = nodes;

  // Until the page has measured a node, the library gets it with placeholder
  // handles (see ./unmeasured); each copy is kept while its node is the same
  // object, so that an unchanged node stays unchanged for the library.
  const measuredIds = useRef(new Set<string>());
  const copies = useRef(new WeakMap<FlowNode, FlowNode>());
  const placeheld = useRef(new Set<string>());
  const shownNodes = useMemo(() => {
    const held = new Set<string>();
    const shown = nodes.map((node) => {
      if (measuredIds.current.has(node.id)) return node;
      let copy = copies.current.get(node);
      if (!copy) copies.current.set(node, (copy = withPlaceholderHandles(node)));
      if (copy !== node) held.add(node.id);
      return copy;
    });
    placeheld.current = held;
    return shown;
  }, [nodes]);
  /** The workspace's form of a node the library answered about. */
  const own = useCallback(
    (node: FlowNode) => (placeheld.current.has(node.id) ? withoutPlaceholderHandles(node) : node),
    [],
  );
  const onShownNodesChange = useCallback(
    (changes: NodeChange<FlowNode>[]) => {
      for (const change of changes)
        if (change.type === "dimensions" && change.dimensions) measuredIds.current.add(change.id);
      onNodesChange(
        changes.map((change) =>
          change.type === "replace" ? { ...change, item: own(change.item) } : change,
        ),
      );
    },
    [onNodesChange, own],
  );

  const isValidConnection = useCallback(
    (c: Connection | Edge) => isValidFlowConnection(c, typesRef.current),
    [],
  );

  useEffect(() => {
    focusNodeRef.current = (nodeId) => {
      const node = nodesRef.current.find((n) => n.id === nodeId);
      if (!node) return;
      void Promise.resolve(
        setCenter(node.position.x + 150, node.position.y + 50, { zoom: 1.2, duration: 300 }),
      ).then(() => onNodeSelect(node));
    };
  }, [setCenter, onNodeSelect, focusNodeRef]);

  const onNodeClick = useCallback(
    (_: MouseEvent, node: FlowNode) => {
      if (!isLocked(node)) onNodeSelect(own(node));
    },
    [onNodeSelect, own],
  );
  const onPaneClick = useCallback(() => onNodeSelect(null), [onNodeSelect]);
  const onNodeContextMenu = useCallback(
    (event: MouseEvent, node: FlowNode) => {
      event.preventDefault();
      onNodeContext(event, own(node));
    },
    [onNodeContext, own],
  );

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
        nodes={shownNodes}
        edges={edges}
        nodeTypes={nodeTypes}
        edgeTypes={edgeTypes}
        onNodesChange={onShownNodesChange}
        onEdgesChange={onEdgesChange}
        onConnect={onConnect}
        onBeforeDelete={onBeforeDelete}
        isValidConnection={isValidConnection}
        onNodeClick={onNodeClick}
        onPaneClick={onPaneClick}
        onNodeContextMenu={onNodeContextMenu}
        onInit={onShown}
        connectionLineComponent={FlowConnectionLine}
        defaultEdgeOptions={defaultEdgeOptions}
        colorMode={dark ? "dark" : "light"}
        zoomOnScroll
        zoomOnPinch
        panOnDrag
        fitView={!initialViewport}
        fitViewOptions={fitViewOptions}
        defaultViewport={initialViewport}
        style={fullSize}
        proOptions={proOptions}
        onlyRenderVisibleElements={onlyInView}
      >
        <Background variant={BackgroundVariant.Dots} color="#a1a1aa" gap={20} size={1.5} />
      </ReactFlow>
    </div>
  );
}
