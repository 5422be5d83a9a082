// The URL node: a base address typed inline; with a title it heads a group.
import { Handle, Position, useReactFlow, type NodeProps } from "@xyflow/react";
import { memo, useState } from "react";
import { isLocked, URL_NODE_COLOR, type UrlFlowNode } from "../records";
import { CloseIcon, LinkIcon, LockIcon } from "../../shell/icons";
import { sameNodeView } from "./sameView";

export const URL_PLACEHOLDER = "https://api.example.com/v1";

const handleStyle = {
  width: 10,
  height: 10,
  background: URL_NODE_COLOR,
  border: "2px solid white",
};

function UrlNodeView({ id, data, selected }: NodeProps<UrlFlowNode>) {
  const { updateNodeData } = useReactFlow();
  const [focused, setFocused] = useState(false);
  const locked = isLocked({ data });
  const url = data.url ?? "";
  const title = data.title ?? "";
  // The library's own update: typing here does not go through the workspace's merge.
  const setUrl = (value: string) => updateNodeData(id, { url: value });
  const active = focused || url !== "";

  const border =
    selected && !locked
      ? "border-emerald-400 shadow-[0_0_0_3px_rgba(16,185,129,0.15),0_8px_24px_rgba(16,185,129,0.18)]"
      : "border-zinc-200 shadow-tinted hover:shadow-tinted-md dark:border-zinc-800";

  return (
    <div
      data-testid="url-node"
      className={
        "relative w-[260px] rounded-xl border bg-white transition-shadow dark:bg-zinc-900 " +
        border +
        (locked ? " opacity-70" : "")
      }
    >
      <div
        className="absolute inset-y-0 left-0 w-[3px] rounded-l-xl transition-all"
        style={{
          background: URL_NODE_COLOR,
          opacity: focused ? 1 : 0.6,
          boxShadow: focused ? "0 0 8px #10b981aa" : undefined,
        }}
      />
      {title !== "" && (
        <div className="absolute -top-2.5 left-3 flex items-center gap-1.5">
          <span
            className="max-w-[160px] truncate rounded-md border border-emerald-200 bg-emerald-50 px-1.5 py-px text-[10px] font-semibold text-emerald-700 dark:border-emerald-900 dark:bg-emerald-950 dark:text-emerald-300"
            title={title}
          >
            {title}
          </span>
          <span className="h-px w-6 bg-emerald-200 dark:bg-emerald-900" />
        </div>
      )}
      {locked && (
        <LockIcon
          size={12}
          className="absolute right-2 top-2 text-amber-500"
          aria-label="Bloqueado"
        />
      )}
      <div className="px-3.5 pb-3 pt-3">
        <div className="mb-2 flex items-center gap-1.5">
          <span className="h-1.5 w-1.5 rounded-full" style={{ background: URL_NODE_COLOR }} />
          <span className="text-[10px] font-semibold uppercase tracking-widest text-zinc-500 dark:text-zinc-400">
            URL
          </span>
        </div>
        <div
          className={
            "flex items-center gap-1.5 rounded-lg border px-2 py-1.5 transition-colors " +
            (active
              ? "border-emerald-300 bg-emerald-50/40 dark:border-emerald-800 dark:bg-emerald-950/30"
              : "border-zinc-200 bg-zinc-50 dark:border-zinc-700 dark:bg-zinc-800")
          }
        >
          <LinkIcon size={12} className="shrink-0 text-zinc-400" />
          <input
            aria-label="URL"
            className={
              "nodrag min-w-0 flex-1 bg-transparent font-mono text-[11px] text-zinc-800 outline-none dark:text-zinc-100" +
              (locked ? " cursor-not-allowed" : "")
            }
            placeholder={URL_PLACEHOLDER}
            value={url}
            readOnly={locked}
            onChange={(e) => !locked && setUrl(e.target.value)}
            onFocus={() => setFocused(true)}
            onBlur={() => setFocused(false)}
          />
          {url !== "" && !locked && (
            <button
              type="button"
              aria-label="Limpiar URL"
              className="nodrag text-zinc-400 hover:text-zinc-700 dark:hover:text-zinc-200"
              onClick={() => setUrl("")}
            >
              <CloseIcon size={11} />
            </button>
          )}
        </div>
      </div>
      <Handle
        type="target"
        position={Position.Left}
        style={handleStyle}
        className="transition-transform hover:scale-125"
      />
      <Handle
        type="source"
        position={Position.Right}
        style={handleStyle}
        className="transition-transform hover:scale-125"
      />
    </div>
  );
}

export const UrlNode = memo(UrlNodeView, sameNodeView);
