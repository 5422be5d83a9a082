// The question asked before a titled group head with request nodes is deleted.
import { methodColor, type FlowNode, type MethodNodeData, type UrlNodeData } from "../records";
import { WarningIcon } from "../../shell/icons";
import { defaultAction, Dialog } from "../../shell/Dialog";
import { countOf } from "../../shell/words";

export type DeleteGroupDialogProps = {
  node: FlowNode;
  methods: FlowNode[];
  onDeleteGroup(): void;
  onDeleteNode(): void;
  onCancel(): void;
};

export function DeleteGroupDialog({
  node,
  methods,
  onDeleteGroup,
  onDeleteNode,
  onCancel,
}: DeleteGroupDialogProps) {
  const title = (node.data as UrlNodeData).title || "Sin título";
  const n = methods.length;
  return (
    <Dialog onClose={onCancel} label="Eliminar grupo" className="w-96">
      <div className="flex items-start gap-3">
        <span className="rounded-full bg-red-50 p-2 text-red-500 dark:bg-red-950">
          <WarningIcon size={18} />
        </span>
        <div>
          <h2 className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">Eliminar grupo</h2>
          <p className="mt-1 text-xs text-zinc-600 dark:text-zinc-300">
            {'"' + title + '" está conectado a ' + countOf(n, "petición")}
          </p>
        </div>
      </div>
      <div className="mt-3 flex flex-wrap gap-1.5">
        {methods.map((m) => {
          const method = ((m.data as MethodNodeData).method ?? "GET").toUpperCase();
          const color = methodColor((m.data as MethodNodeData).method ?? "GET")?.dot;
          return (
            <span
              key={m.id}
              className="rounded px-1.5 py-0.5 text-[10px] font-bold"
              style={color ? { color, background: color + "18" } : undefined}
            >
              {method}
            </span>
          );
        })}
      </div>
      <div className="mt-4 flex flex-col gap-2">
        <button
          type="button"
          className="rounded-lg bg-red-600 px-3 py-2 text-xs font-semibold text-white hover:bg-red-500"
          onClick={onDeleteGroup}
          {...defaultAction}
        >
          Eliminar todo el grupo
        </button>
        <button
          type="button"
          className="rounded-lg border border-zinc-200 px-3 py-2 text-xs font-semibold text-zinc-700 hover:bg-zinc-50 dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-800"
          onClick={onDeleteNode}
        >
          Eliminar solo el nodo base
        </button>
        <button
          type="button"
          className="px-3 py-1.5 text-xs text-zinc-500 hover:text-zinc-800 dark:hover:text-zinc-200"
          onClick={onCancel}
        >
          Cancelar
        </button>
      </div>
    </Dialog>
  );
}
