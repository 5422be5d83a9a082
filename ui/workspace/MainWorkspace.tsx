// The main screen: the canvas with its frame. It owns the node and edge lists
// and performs every change to them; the operations themselves are pure
// functions in frame/operations.
import {
  addEdge,
  applyEdgeChanges,
  applyNodeChanges,
  ReactFlowProvider,
  useEdgesState,
  useNodesState,
  type Connection,
  type EdgeChange,
  type NodeChange,
  type XYPosition,
} from "@xyflow/react";
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { useUserStore } from "../account/userStore";
import { useScreenStore } from "../shell/screenStore";
import { PlusIcon } from "./canvas/icons";
import { FlowCanvas, type FocusNode } from "./canvas/FlowCanvas";
import { NodeContextMenu } from "./canvas/NodeContextMenu";
import { EnvironmentsPanel } from "./environments/EnvironmentsPanel";
import {
  addToCollection,
  readCollections,
  removeIdsFromCollections,
  writeCollections,
  type NodeCollection,
} from "./frame/collections";
import { DialogHost, type GroupDeleteInfo } from "./frame/DialogHost";
import {
  MOCK_APIS_KEY,
  MOCK_LIMIT_MESSAGE,
  type DiscoveredEndpoint,
  type MockApiForTest,
} from "./frame/handover";
import { autoLayout as layOut } from "./frame/autoLayout";
import {
  addPaletteNode,
  appendHistoryEntry,
  appendImportedEndpoints,
  appendMockTest,
  appendProposedFlow,
  clickPosition,
  decideDelete,
  duplicateNode as duplicated,
  filterNodeChanges,
  idsToDelete,
  mergeData,
  mergeNodeData,
  mockApisFromEndpoints,
  narrowCanvasDeletion,
  readStoredMockApis,
  removeNodes,
  type Canvas,
  type ProposedEdge,
  type ProposedNode,
} from "./frame/operations";
import { workspaceServices as services } from "./frame/services";
import { Sidebar, type SidebarMode } from "./frame/Sidebar";
import { PendingDialog, PendingPanel } from "./frame/slots";
import { useTheme } from "./frame/theme";
import { TopBar } from "./frame/TopBar";
import {
  buildGroupHistoryEntry,
  isTitledUrlNode,
  recordGroupEntry,
  type GroupHistoryEntry,
} from "./history/groupHistory";
import { NodeSidePanel } from "./inspector/NodeSidePanel";
import { isLocked, isUrlNode, type FlowEdge, type FlowNode, type NodeDataPatch } from "./records";
import { useRunEngine } from "./run/useRunEngine";
import { useCanvasShortcuts, useUndoRedo, useUndoStore, type CanvasSnapshot } from "./undo";

type ContextMenuState = { x: number; y: number; node: FlowNode };

export function MainWorkspace() {
  return (
    <ReactFlowProvider>
      <Workspace />
    </ReactFlowProvider>
  );
}

function Workspace() {
  const [nodes, setNodes] = useNodesState<FlowNode>([]);
  const [edges, setEdges] = useEdgesState<FlowEdge>([]);
  const [sidebarMode, setSidebarMode] = useState<SidebarMode>("options");
  const [selectedNode, setSelectedNode] = useState<FlowNode | null>(null);
  const [contextMenu, setContextMenu] = useState<ContextMenuState | null>(null);
  const [groupDeleteInfo, setGroupDeleteInfo] = useState<GroupDeleteInfo | null>(null);
  const [showHistory, setShowHistory] = useState(false);
  const [showProfile, setShowProfile] = useState(false);
  const [showShortcuts, setShowShortcuts] = useState(false);
  const [showAiChat, setShowAiChat] = useState(false);
  const [showEnvPanel, setShowEnvPanel] = useState(false);
  const [showExportCode, setShowExportCode] = useState(false);
  const [showMockApi, setShowMockApi] = useState(false);
  const [showGithubSection, setShowGithubSection] = useState(false);
  const [collections, setCollections] = useState<NodeCollection[]>(() => readCollections());
  const [dark, setDark] = useTheme();
  const user = useUserStore((s) => s.user);
  const focusNodeRef = useRef<FocusNode | null>(null);
  const { undo, redo, canUndo, canRedo } = useUndoRedo();

  // Operations read the lists as they stand now, not as they were when the
  // operation was handed out.
  const nodesRef = useRef(nodes);
  const edgesRef = useRef(edges);
  nodesRef.current = nodes;
  edgesRef.current = edges;
  const userIdRef = useRef(user?.$id);
  userIdRef.current = user?.$id;

  const snapshot = useCallback(
    () => useUndoStore.getState().takeSnapshot(nodesRef.current, edgesRef.current),
    [],
  );
  const setCanvas = useCallback(
    (canvas: Canvas) => {
      setNodes(canvas.nodes);
      setEdges(canvas.edges);
    },
    [setNodes, setEdges],
  );
  const record = useCallback((urlNode: FlowNode) => {
    const entry = buildGroupHistoryEntry(urlNode, nodesRef.current, edgesRef.current);
    recordGroupEntry(entry, userIdRef.current, services.upsertCloudHistory);
  }, []);

  const setNodeData = useCallback(
    (nodeId: string, fields: NodeDataPatch) => {
      const node = nodesRef.current.find((n) => n.id === nodeId);
      if (node && isUrlNode(node) && ("title" in fields || "url" in fields)) {
        const merged = { ...node, data: mergeData(node.data, fields) };
        if (isTitledUrlNode(merged)) record(merged);
      }
      setNodes((ns) => mergeNodeData(ns, nodeId, fields));
    },
    [record, setNodes],
  );

  // Every change of the edge count refreshes the entry of every titled group.
  const edgeCount = useRef(edges.length);
  useEffect(() => {
    if (edges.length === edgeCount.current) return;
    edgeCount.current = edges.length;
    for (const n of nodesRef.current) if (isTitledUrlNode(n)) record(n);
  }, [edges.length, record]);

  useRunEngine(nodes, edges, setNodeData);

  const addNodeToCanvas = useCallback(
    (type: string, position?: XYPosition) => {
      snapshot();
      const at = position ?? clickPosition(window.innerWidth, window.innerHeight);
      setNodes((ns) => addPaletteNode(ns, type, at));
    },
    [snapshot, setNodes],
  );

  const duplicateNode = (node: FlowNode) => {
    snapshot();
    setNodes((ns) => duplicated(ns, node));
    setContextMenu(null);
  };

  const deleteNodes = useCallback(
    (node: FlowNode, withGroup: boolean) => {
      snapshot();
      const ids = idsToDelete(node, edgesRef.current, withGroup);
      setCanvas(removeNodes({ nodes: nodesRef.current, edges: edgesRef.current }, ids));
      setCollections((list) => {
        const next = removeIdsFromCollections(list, ids);
        writeCollections(next);
        return next;
      });
      setSelectedNode(null);
      setContextMenu(null);
    },
    [snapshot, setCanvas],
  );

  const deleteNode = useCallback(
    (node: FlowNode) => {
      const decision = decideDelete(node, nodesRef.current, edgesRef.current);
      if (decision.kind === "ask")
        setGroupDeleteInfo({ node: decision.node, methods: decision.methods });
      else if (decision.kind === "delete") deleteNodes(decision.node, false);
    },
    [deleteNodes],
  );

  const onConnect = useCallback(
    (connection: Connection) => {
      snapshot();
      setEdges((es) => addEdge({ ...connection, type: "animated" }, es));
    },
    [snapshot, setEdges],
  );

  const onNodesChange = useCallback(
    (changes: NodeChange<FlowNode>[]) =>
      setNodes((ns) => applyNodeChanges(filterNodeChanges(changes, ns), ns)),
    [setNodes],
  );
  const onEdgesChange = useCallback(
    (changes: EdgeChange<FlowEdge>[]) => setEdges((es) => applyEdgeChanges(changes, es)),
    [setEdges],
  );
  const selectedId = selectedNode?.id ?? null;
  const onBeforeDelete = useCallback(
    async (request: Canvas) => narrowCanvasDeletion(request, nodesRef.current, selectedId),
    [selectedId],
  );

  const applySnapshot = useCallback(
    (s: CanvasSnapshot) => setCanvas({ nodes: s.nodes, edges: s.edges }),
    [setCanvas],
  );

  useCanvasShortcuts({
    undo,
    redo,
    setNodes,
    setEdges,
    nodes,
    edges,
    selectedNode,
    deleteNode,
  });

  // Hand-overs from the screens and panels that plug into the frame.
  const handovers = {
    onApplyFlow(proposedNodes: ProposedNode[], proposedEdges: ProposedEdge[]) {
      snapshot();
      setCanvas(
        appendProposedFlow(
          { nodes: nodesRef.current, edges: edgesRef.current },
          proposedNodes,
          proposedEdges,
        ),
      );
    },
    onTestInCanvas(api: MockApiForTest) {
      const before = { nodes: nodesRef.current, edges: edgesRef.current };
      setCanvas(appendMockTest(before, api));
      useUndoStore.getState().takeSnapshot(before.nodes, before.edges);
      setShowMockApi(false);
    },
    onImport(endpoints: DiscoveredEndpoint[]) {
      snapshot();
      setCanvas(
        appendImportedEndpoints({ nodes: nodesRef.current, edges: edgesRef.current }, endpoints),
      );
      setShowGithubSection(false);
    },
    onCreateMockApi(endpoints: DiscoveredEndpoint[]) {
      const stored = readStoredMockApis(localStorage.getItem(MOCK_APIS_KEY));
      const list = mockApisFromEndpoints(endpoints, stored, {
        uuid: services.generateUuid,
        port: services.randomPort,
      });
      if (!list) {
        window.alert(MOCK_LIMIT_MESSAGE);
        return;
      }
      localStorage.setItem(MOCK_APIS_KEY, JSON.stringify(list));
      setShowGithubSection(false);
      setShowMockApi(true);
    },
    onRetomarHistory(entry: GroupHistoryEntry) {
      setCanvas(appendHistoryEntry({ nodes: nodesRef.current, edges: edgesRef.current }, entry));
      setShowHistory(false);
    },
  };
  void handovers;

  const onSignOut = async () => {
    try {
      await services.signOut();
    } catch {
      return;
    }
    try {
      await services.deleteCredential("varqo-github-token");
    } catch (error) {
      console.error("[varqo] delete credential:", error);
    }
    useUserStore.getState().setUser(null);
    useScreenStore.getState().goToAuth();
  };

  const autoLayout = () => {
    snapshot();
    setNodes(layOut(nodesRef.current, edgesRef.current));
  };

  const notYet = () => window.alert("No disponible todavía.");

  const onNodeContext = useCallback((event: MouseEvent, node: FlowNode) => {
    setSelectedNode(node);
    setContextMenu({ x: event.clientX, y: event.clientY, node });
  }, []);

  const liveSelected = useMemo(
    () => (selectedId ? (nodes.find((n) => n.id === selectedId) ?? null) : null),
    [nodes, selectedId],
  );

  const main = showGithubSection ? (
    <PendingPanel title="Desde GitHub" wide onClose={() => setShowGithubSection(false)} />
  ) : showMockApi ? (
    <PendingPanel title="Generar API" wide onClose={() => setShowMockApi(false)} />
  ) : (
    <>
      <FlowCanvas
        nodes={nodes}
        edges={edges}
        onNodesChange={onNodesChange}
        onEdgesChange={onEdgesChange}
        onBeforeDelete={onBeforeDelete}
        onConnect={onConnect}
        addNodeToCanvas={addNodeToCanvas}
        onNodeSelect={setSelectedNode}
        onNodeContext={onNodeContext}
        focusNodeRef={focusNodeRef}
        dark={dark}
      />
      {nodes.length === 0 && !selectedNode && (
        <div className="pointer-events-none absolute inset-0 flex items-center justify-center">
          <div className="flex max-w-xs flex-col items-center text-center">
            <span className="mb-3 flex h-10 w-10 items-center justify-center rounded-full border border-dashed border-zinc-300 text-zinc-400 dark:border-zinc-700">
              <PlusIcon size={18} />
            </span>
            <h2 className="text-sm font-semibold text-zinc-800 dark:text-zinc-100">Get Started</h2>
            <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">
              Arrastra nodos desde la barra lateral o haz clic en ellos para agregarlos al canvas.
            </p>
          </div>
        </div>
      )}
    </>
  );

  return (
    <div
      className="flex h-[100dvh] flex-col bg-white text-zinc-900 dark:bg-zinc-950 dark:text-zinc-100"
      style={{ fontFamily: "'Geist', system-ui, sans-serif" }}
    >
      <TopBar
        undo={undo}
        redo={redo}
        canUndo={canUndo}
        canRedo={canRedo}
        saveFlow={notYet}
        loadFlow={notYet}
        autoLayout={autoLayout}
        dark={dark}
        setDark={setDark}
        goToSettings={() => useScreenStore.getState().goToSettings()}
        user={user}
        onSignOut={() => void onSignOut()}
        setShowProfile={setShowProfile}
        setShowShortcuts={setShowShortcuts}
        onToggleEnvPanel={() => setShowEnvPanel((v) => !v)}
        nodes={nodes}
        edges={edges}
        applySnapshot={applySnapshot}
      />
      <div className="flex min-h-0 flex-1">
        <Sidebar
          sidebarMode={sidebarMode}
          setSidebarMode={setSidebarMode}
          showMockApi={showMockApi}
          showGithubSection={showGithubSection}
          showEnvPanel={showEnvPanel}
          showExportCode={showExportCode}
          setShowHistory={setShowHistory}
          setShowMockApi={setShowMockApi}
          setShowGithubSection={setShowGithubSection}
          setShowEnvPanel={setShowEnvPanel}
          setShowExportCode={setShowExportCode}
          setShowAiChat={setShowAiChat}
          addNodeToCanvas={addNodeToCanvas}
          setSelectedNode={setSelectedNode}
        />
        <main className="relative min-w-0 flex-1" onClick={() => setContextMenu(null)}>
          {main}
          <div className="pointer-events-none absolute inset-y-0 right-0 z-20 flex">
            {showAiChat && (
              <div className="pointer-events-auto h-full">
                <PendingPanel title="Asistente IA" onClose={() => setShowAiChat(false)} />
              </div>
            )}
            {showEnvPanel && (
              <div className="pointer-events-auto h-full w-80">
                <EnvironmentsPanel onClose={() => setShowEnvPanel(false)} />
              </div>
            )}
            {showExportCode && (
              <div className="pointer-events-auto h-full">
                <PendingPanel title="Exportar código" onClose={() => setShowExportCode(false)} />
              </div>
            )}
          </div>
        </main>
        {liveSelected && (
          <NodeSidePanel
            node={liveSelected}
            setNodeData={setNodeData}
            onClose={() => setSelectedNode(null)}
          />
        )}
      </div>
      {contextMenu && (
        <NodeContextMenu
          x={contextMenu.x}
          y={contextMenu.y}
          nodeId={contextMenu.node.id}
          locked={isLocked(contextMenu.node)}
          onDuplicate={() => duplicateNode(contextMenu.node)}
          onToggleLock={() =>
            setNodeData(contextMenu.node.id, { locked: !isLocked(contextMenu.node) })
          }
          collections={collections}
          onAddToCollection={(collectionId, nodeId) =>
            setCollections((list) => {
              const next = addToCollection(list, collectionId, nodeId);
              writeCollections(next);
              return next;
            })
          }
          onDelete={() => deleteNode(contextMenu.node)}
          onClose={() => setContextMenu(null)}
        />
      )}
      <DialogHost
        historyDialog={
          showHistory && (
            <PendingDialog title="Historial de grupos" onClose={() => setShowHistory(false)} />
          )
        }
        groupDeleteInfo={groupDeleteInfo}
        onDeleteGroup={() => {
          if (groupDeleteInfo) deleteNodes(groupDeleteInfo.node, true);
          setGroupDeleteInfo(null);
        }}
        onDeleteNode={() => {
          if (groupDeleteInfo) deleteNodes(groupDeleteInfo.node, false);
          setGroupDeleteInfo(null);
        }}
        onCancelGroupDelete={() => setGroupDeleteInfo(null)}
        showProfile={showProfile}
        setShowProfile={setShowProfile}
        showShortcuts={showShortcuts}
        setShowShortcuts={setShowShortcuts}
        user={user}
      />
    </div>
  );
}
