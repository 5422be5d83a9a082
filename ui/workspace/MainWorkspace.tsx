// The main screen: the canvas with its frame. The node and edge lists and
// their changes live in useCanvasEdits, what is open around them in
// usePanels, and what other screens hand back in useHandovers; this file
// joins them and lays out the frame.
import { ReactFlowProvider, useStore } from "@xyflow/react";
import { useCallback, useMemo, useRef } from "react";
import { localOwner } from "../account/ownerMarks";
import { useUserStore } from "../account/userStore";
import { NoticeDock } from "../shell/NoticeDock";
import { useScreenStore } from "../shell/screenStore";
import { NodeContextMenu } from "./canvas/NodeContextMenu";
import { useBringIntoView } from "./canvas/bringIntoView";
import type { FocusNode } from "./canvas/FlowCanvas";
import { CloudCopyNotice } from "./frame/CloudCopyNotice";
import { CollectionsSection } from "./frame/CollectionsSection";
import { DialogHost } from "./frame/DialogHost";
import { GroupSearchPopover } from "./frame/GroupSearchPopover";
import { MainArea } from "./frame/MainArea";
import { useRecoveryRecord } from "./frame/recovery";
import type { Canvas } from "./frame/operations";
import { Sidebar } from "./frame/Sidebar";
import { signOutOfWorkspace } from "./frame/signOut";
import { StorageNotice } from "./frame/StorageNotice";
import { useWorkspaceSlots } from "./frame/slots";
import { useTheme } from "./frame/theme";
import { TopBar } from "./frame/TopBar";
import { useCanvasEdits } from "./frame/useCanvasEdits";
import { useCollections } from "./frame/useCollections";
import { useFlowFiles } from "./frame/useFlowFiles";
import { useHandovers } from "./frame/useHandovers";
import { usePanels } from "./frame/usePanels";
import { useEnvironmentStore } from "./environments/environmentStore";
import { NodeSidePanel } from "./inspector/NodeSidePanel";
import { isLocked, type FlowNode } from "./records";
import { useCanvasShortcuts, useUndoRedo } from "./undo";

export function MainWorkspace() {
  return (
    <ReactFlowProvider>
      <Workspace />
    </ReactFlowProvider>
  );
}

const goToSettings = () => useScreenStore.getState().goToSettings();

function Workspace() {
  const canvas = useCanvasEdits();
  const panels = usePanels();
  const view = useBringIntoView();
  const handovers = useHandovers(canvas, panels, view.bringIntoView);
  const collections = useCollections(canvas.nodes);
  const flowFiles = useFlowFiles(canvas, panels.closeNodeViews);
  const slots = useWorkspaceSlots();
  const [dark, setDark] = useTheme();
  const user = useUserStore((s) => s.user);
  // The workspace waits behind the sign-in screen when a guest signs in from it.
  const shown = useScreenStore((s) => s.screen === "main");
  const focusNodeRef = useRef<FocusNode | null>(null);
  const focusNode = useCallback((nodeId: string) => focusNodeRef.current?.(nodeId), []);
  const { undo, redo, canUndo, canRedo } = useUndoRedo();
  const { nodes, edges, removeNodes, judgeDelete, narrowDeletion } = canvas;
  const { selectedNode, contextMenu, groupDeleteInfo, closeNodeViews, setGroupDeleteInfo } = panels;
  const { removeIds } = collections;

  const deleteNodes = useCallback(
    (node: FlowNode, withGroup: boolean) => {
      removeIds(removeNodes(node, withGroup));
      closeNodeViews();
    },
    [removeIds, removeNodes, closeNodeViews],
  );

  /** Deletes a node, or first asks about the group it heads. */
  const deleteNode = useCallback(
    (node: FlowNode) => {
      const decision = judgeDelete(node);
      if (decision.kind === "ask")
        setGroupDeleteInfo({ node: decision.node, methods: decision.methods });
      else if (decision.kind === "delete") deleteNodes(decision.node, false);
    },
    [judgeDelete, setGroupDeleteInfo, deleteNodes],
  );

  const selectedId = selectedNode?.id ?? null;
  const onBeforeDelete = useCallback(
    async (request: Canvas) => narrowDeletion(request, selectedId),
    [narrowDeletion, selectedId],
  );

  useCanvasShortcuts({
    undo,
    redo,
    applySnapshot: canvas.applySnapshot,
    nodes,
    edges,
    selectedNode,
    deleteNode,
    enabled: shown && !panels.showMockApi && !panels.showGithubSection,
  });

  const profiles = useEnvironmentStore((s) => s.profiles);
  const activeProfile = useEnvironmentStore((s) => s.activeProfile);
  const { showMockApi, showGithubSection, showEnvPanel, showExportCode, sidebarMode } = panels;
  const [x, y, zoom] = useStore((s) => s.transform);
  // Whose the canvas is: the owner it was shown with, or the account a guest
  // signed in to from it (the guest's records became that account's). After
  // a sign-out it stays the leaving account's, so no record of it is ever
  // written for the next owner.
  const canvasOwner = useRef(localOwner());
  const owner = localOwner();
  if (canvasOwner.current === null && owner !== null && user?.$id === owner)
    canvasOwner.current = owner;
  // What a reload after a crash brings back.
  useRecoveryRecord(
    () => ({
      owner: canvasOwner.current,
      screen: "main",
      nodes,
      edges,
      panels: {
        sidebarMode,
        selectedId,
        showMockApi,
        showGithubSection,
        showEnvPanel,
        showExportCode,
      },
      viewport: { x, y, zoom },
      environments: { profiles, activeProfile },
    }),
    [
      nodes,
      edges,
      sidebarMode,
      selectedId,
      showMockApi,
      showGithubSection,
      showEnvPanel,
      showExportCode,
      x,
      y,
      zoom,
      profiles,
      activeProfile,
      user,
    ],
  );

  // The panel shows the selected node as it is in the list now.
  const liveSelected = useMemo(
    () => (selectedId ? (nodes.find((n) => n.id === selectedId) ?? null) : null),
    [nodes, selectedId],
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
        saveFlow={flowFiles.saveFlow}
        loadFlow={flowFiles.loadFlow}
        autoLayout={canvas.autoLayout}
        dark={dark}
        setDark={setDark}
        goToSettings={goToSettings}
        user={user}
        onSignOut={() => void signOutOfWorkspace()}
        setShowProfile={panels.setShowProfile}
        setShowShortcuts={panels.setShowShortcuts}
        onToggleEnvPanel={() => panels.setShowEnvPanel((shown) => !shown)}
        nodes={nodes}
        edges={edges}
        applySnapshot={canvas.applySnapshot}
        groupSearch={<GroupSearchPopover nodes={nodes} edges={edges} />}
      />
      {flowFiles.fileInput}
      <div className="flex min-h-0 flex-1">
        <Sidebar
          sidebarMode={panels.sidebarMode}
          setSidebarMode={panels.setSidebarMode}
          showMockApi={panels.showMockApi}
          showGithubSection={panels.showGithubSection}
          showEnvPanel={panels.showEnvPanel}
          showExportCode={panels.showExportCode}
          setShowHistory={panels.setShowHistory}
          setShowMockApi={panels.setShowMockApi}
          setShowGithubSection={panels.setShowGithubSection}
          setShowEnvPanel={panels.setShowEnvPanel}
          setShowExportCode={panels.setShowExportCode}
          setShowAiChat={panels.setShowAiChat}
          addNodeToCanvas={canvas.addNodeToCanvas}
          setSelectedNode={panels.setSelectedNode}
          collectionsSection={
            <CollectionsSection
              collections={collections.collections}
              setCollections={collections.setCollections}
              activeCollection={collections.activeCollection}
              setActiveCollection={collections.setActiveCollection}
              focusNode={focusNode}
              nodes={nodes}
            />
          }
        />
        <MainArea
          canvas={canvas}
          panels={panels}
          handovers={handovers}
          onBeforeDelete={onBeforeDelete}
          focusNodeRef={focusNodeRef}
          dark={dark}
          onCanvasShown={view.canvasShown}
        />
        {liveSelected && (
          <NodeSidePanel
            node={liveSelected}
            setNodeData={canvas.setNodeData}
            onClose={() => panels.setSelectedNode(null)}
          />
        )}
      </div>
      {contextMenu && (
        <NodeContextMenu
          x={contextMenu.x}
          y={contextMenu.y}
          nodeId={contextMenu.node.id}
          locked={isLocked(contextMenu.node)}
          onDuplicate={() => {
            canvas.duplicateNode(contextMenu.node);
            panels.setContextMenu(null);
          }}
          onToggleLock={() =>
            canvas.setNodeData(contextMenu.node.id, { locked: !isLocked(contextMenu.node) })
          }
          collections={collections.collections}
          onAddToCollection={collections.add}
          onDelete={() => deleteNode(contextMenu.node)}
          onClose={() => panels.setContextMenu(null)}
        />
      )}
      <DialogHost
        historyDialog={
          panels.showHistory && (
            <slots.GroupHistoryDialog
              onClose={() => panels.setShowHistory(false)}
              onRetomar={handovers.onRetomarHistory}
            />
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
        showProfile={panels.showProfile}
        setShowProfile={panels.setShowProfile}
        showShortcuts={panels.showShortcuts}
        setShowShortcuts={panels.setShowShortcuts}
        user={user}
      />
      <NoticeDock side="bottom">
        <StorageNotice />
        <CloudCopyNotice />
      </NoticeDock>
    </div>
  );
}
