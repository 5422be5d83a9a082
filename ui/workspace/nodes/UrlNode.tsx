// The URL node: a base address typed inline; with a title it heads a group.
import { Position, useReactFlow, type NodeProps } from "@xyflow/react";
import { memo, useState } from "react";
import { isLocked, URL_NODE_COLOR, type UrlFlowNode } from "../records";
import { CloseIcon, LinkIcon } from "../../shell/icons";
import { NodeFrame } from "./NodeFrame";
import { sameNodeView } from "./sameView";

export const URL_PLACEHOLDER = "https://api.example.com/v1";

function UrlNodeView({ id, data, selected }: NodeProps<UrlFlowNode>) {
  const { updateNodeData } = useReactFlow();
  const [focused, setFocused] = useState(false);
  const locked = isLocked({ data });
  const url = data.url ?? "";
  const title = data.title ?? "";
  // The library's own update: typing here does not go through the workspace's merge.
  const setUrl = (value: string) => updateNodeData(id, { url: value });
  const active = focused || url !== "";

  return (
    <NodeFrame
      testId="url-node"
      width="w-[260px]"
      color={URL_NODE_COLOR}
      selected={selected}
      locked={locked}
      selectedBorder="border-emerald-400 shadow-[0_0_0_3px_rgba(16,185,129,0.15),0_8px_24px_rgba(16,185,129,0.18)]"
      lit={focused}
      glow="0 0 8px #10b981aa"
      fadeStrip
      tag={
        title !== "" && (
          <div className="absolute -top-2.5 left-3 flex items-center gap-1.5">
            <span
              className="max-w-[160px] truncate rounded-md border border-emerald-200 bg-emerald-50 px-1.5 py-px text-[10px] font-semibold text-emerald-700 dark:border-emerald-900 dark:bg-emerald-950 dark:text-emerald-300"
              title={title}
            >
              {title}
            </span>
            <span className="h-px w-6 bg-emerald-200 dark:bg-emerald-900" />
          </div>
        )
      }
      headerClass="mb-2 flex items-center gap-1.5"
      header={
        <span className="text-[10px] font-semibold uppercase tracking-widest text-zinc-500 dark:text-zinc-400">
          URL
        </span>
      }
      source={Position.Right}
      handleClass="transition-transform hover:scale-125"
    >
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
    </NodeFrame>
  );
}

export const UrlNode = memo(UrlNodeView, sameNodeView);
