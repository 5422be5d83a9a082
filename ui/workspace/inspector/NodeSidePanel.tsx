// The right-hand column that shows and edits the selected node.
import {
  isLocked,
  isMethodNode,
  isUrlNode,
  methodDotColor,
  NEUTRAL_COLOR,
  URL_NODE_COLOR,
  type FlowNode,
  type MethodNodeData,
  type NodeDataPatch,
} from "../records";
import { ResponseViewer } from "../response/ResponseViewer";
import { TemplateVariablesList } from "../response/TemplateVariablesList";
import { CloseIcon, LockIcon, UnlockIcon } from "../canvas/icons";
import { RequestInspector } from "./RequestInspector";
import { UrlInspector } from "./UrlInspector";

export type NodeSidePanelProps = {
  node: FlowNode;
  setNodeData(nodeId: string, fields: NodeDataPatch): void;
  onClose(): void;
};

export function NodeSidePanel({ node, setNodeData, onClose }: NodeSidePanelProps) {
  const locked = isLocked(node);
  const method = isMethodNode(node) ? node.data.method : undefined;
  const dot = isUrlNode(node)
    ? URL_NODE_COLOR
    : method === undefined
      ? NEUTRAL_COLOR
      : methodDotColor(method);
  const label = isUrlNode(node) ? "URL" : (method ?? "Method");

  return (
    <aside
      aria-label="Inspector"
      className="flex w-72 shrink-0 flex-col border-l border-zinc-200 bg-white dark:border-zinc-800 dark:bg-zinc-950"
    >
      <header className="flex items-center gap-2 border-b border-zinc-200 px-4 py-3 dark:border-zinc-800">
        <span className="h-2 w-2 rounded-full" style={{ background: dot }} />
        <span className="text-xs font-bold uppercase text-zinc-800 dark:text-zinc-100">
          {label}
        </span>
        {locked && <LockIcon size={12} className="text-amber-500" aria-label="Bloqueado" />}
        <div className="ml-auto flex items-center gap-1">
          <button
            type="button"
            title={locked ? "Desbloquear nodo" : "Bloquear nodo"}
            aria-label={locked ? "Desbloquear nodo" : "Bloquear nodo"}
            className="rounded p-1 text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800"
            onClick={() => setNodeData(node.id, { locked: !locked })}
          >
            {locked ? <LockIcon size={13} /> : <UnlockIcon size={13} />}
          </button>
          <button
            type="button"
            aria-label="Cerrar"
            className="rounded p-1 text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800"
            onClick={onClose}
          >
            <CloseIcon size={13} />
          </button>
        </div>
      </header>
      <div className="flex-1 overflow-y-auto px-4 py-4">
        {isUrlNode(node) ? (
          <UrlInspector node={node} setNodeData={setNodeData} />
        ) : isMethodNode(node) ? (
          <>
            <RequestInspector node={node} setNodeData={setNodeData} />
            <div className="mt-4">
              <TemplateVariablesList />
            </div>
          </>
        ) : null}
        {(node.data as MethodNodeData).response && (
          <div className="mt-4">
            <ResponseViewer node={node} setNodeData={setNodeData} />
          </div>
        )}
      </div>
    </aside>
  );
}
