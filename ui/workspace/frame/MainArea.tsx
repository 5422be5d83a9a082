// The area beside the sidebar: the GitHub screen, the mock manager or the
// canvas, and over its right edge the open right-hand panels.
import type { MutableRefObject } from "react";
import { COVERING_PANELS } from "../canvas/bringIntoView";
import { FlowCanvas, type FocusNode } from "../canvas/FlowCanvas";
import { EnvironmentsPanel } from "../environments/EnvironmentsPanel";
import { PlusIcon } from "../../shell/icons";
import type { Canvas } from "./operations";
import { useWorkspaceSlots } from "./slots";
import type { CanvasEdits } from "./useCanvasEdits";
import type { Handovers } from "./useHandovers";
import type { Panels } from "./usePanels";

export type MainAreaProps = {
  canvas: CanvasEdits;
  panels: Panels;
  handovers: Handovers;
  onBeforeDelete(request: Canvas): Promise<Canvas>;
  focusNodeRef: MutableRefObject<FocusNode | null>;
  dark: boolean;
  /** The canvas is shown again (see useBringIntoView). */
  onCanvasShown(): void;
};

export function MainArea({
  canvas,
  panels,
  handovers,
  onBeforeDelete,
  focusNodeRef,
  dark,
  onCanvasShown,
}: MainAreaProps) {
  const slots = useWorkspaceSlots();
  const { nodes, edges } = canvas;

  const main = panels.showGithubSection ? (
    <slots.GithubImportScreen
      onClose={() => panels.setShowGithubSection(false)}
      onImport={handovers.onImport}
      onCreateMockApi={handovers.onCreateMockApi}
    />
  ) : panels.showMockApi ? (
    <slots.MockApiScreen
      onClose={() => panels.setShowMockApi(false)}
      onTestInCanvas={handovers.onTestInCanvas}
    />
  ) : (
    <>
      <FlowCanvas
        nodes={nodes}
        edges={edges}
        onNodesChange={canvas.onNodesChange}
        onEdgesChange={canvas.onEdgesChange}
        onBeforeDelete={onBeforeDelete}
        onConnect={canvas.onConnect}
        addNodeToCanvas={canvas.addNodeToCanvas}
        onNodeSelect={panels.setSelectedNode}
        onNodeContext={panels.openContextMenu}
        focusNodeRef={focusNodeRef}
        dark={dark}
        initialViewport={canvas.recoveredViewport}
        onShown={onCanvasShown}
      />
      {nodes.length === 0 && !panels.selectedNode && <GetStarted />}
    </>
  );

  return (
    <main className="relative min-w-0 flex-1" onClick={() => panels.setContextMenu(null)}>
      {main}
      <div
        {...{ [COVERING_PANELS]: "" }}
        className="pointer-events-none absolute inset-y-0 right-0 z-20 flex"
      >
        {panels.showAiChat && (
          <div className="pointer-events-auto h-full">
            <slots.AssistantPanel
              onClose={() => panels.setShowAiChat(false)}
              onApplyFlow={handovers.onApplyFlow}
            />
          </div>
        )}
        {panels.showEnvPanel && (
          <div className="pointer-events-auto h-full w-80">
            <EnvironmentsPanel onClose={() => panels.setShowEnvPanel(false)} />
          </div>
        )}
        {panels.showExportCode && (
          <div className="pointer-events-auto h-full">
            <slots.CodeExportPanel
              nodes={nodes}
              edges={edges}
              onClose={() => panels.setShowExportCode(false)}
            />
          </div>
        )}
      </div>
    </main>
  );
}

function GetStarted() {
  return (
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
  );
}
