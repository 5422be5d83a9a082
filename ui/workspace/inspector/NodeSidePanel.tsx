// The right-hand column that shows and edits the selected node.
import { kindOf } from "../nodes/registry";
import {
  isLocked,
  NEUTRAL_COLOR,
  type FlowNode,
  type MethodNodeData,
  type NodeDataPatch,
} from "../records";
import { ResponseViewer } from "../response/ResponseViewer";
import { TemplateVariablesList } from "../response/TemplateVariablesList";
import { CloseButton } from "../../shell/CloseButton";
import { LockIcon, UnlockIcon } from "../../shell/icons";

export type NodeSidePanelProps = {
  node: FlowNode;
  setNodeData(nodeId: string, fields: NodeDataPatch): void;
  onClose(): void;
};

export function NodeSidePanel({ node, setNodeData, onClose }: NodeSidePanelProps) {
  const locked = isLocked(node);
  const kind = kindOf(node.type);
  const dot = kind ? kind.color(node.data) : NEUTRAL_COLOR;
  const label = kind ? kind.label(node.data) : "Method";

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
          <CloseButton onClose={onClose} />
        </div>
      </header>
      <div className="flex-1 overflow-y-auto px-4 py-4">
        {kind && <kind.Inspector node={node} setNodeData={setNodeData} />}
        {kind?.sendsRequests && (
          <div className="mt-4">
            <TemplateVariablesList />
          </div>
        )}
        {(node.data as MethodNodeData).response && (
          <div className="mt-4">
            {/* Keyed by the node: selecting another node starts a fresh viewer. */}
            <ResponseViewer key={node.id} node={node} setNodeData={setNodeData} />
          </div>
        )}
      </div>
    </aside>
  );
}
