// The request node: a method, a repeat badge and the run button.
import { Handle, Position, type NodeProps } from "@xyflow/react";
import { memo, useState } from "react";
import {
  DEFAULT_METHOD,
  isLocked,
  methodColor,
  methodDotColor,
  NEUTRAL_COLOR,
  type MethodFlowNode,
} from "../records";
import { useExecutionStore } from "../run/executionStore";
import { sameNodeView } from "./sameView";
import { LockIcon, PlayIcon, SpinnerIcon } from "../../shell/icons";

function RequestNodeView({ id, data, selected }: NodeProps<MethodFlowNode>) {
  const loading = useExecutionStore((s) => s.loading[id] === true);
  const [hover, setHover] = useState(false);
  const method = data.method ?? DEFAULT_METHOD;
  const dot = methodDotColor(method);
  // A method outside the table runs like any other; its button stays neutral.
  const colors = methodColor(method) ?? { dot, from: "#d4d4d8", to: NEUTRAL_COLOR };
  const locked = isLocked({ data });
  const repeat = typeof data.repeatCount === "number" ? data.repeatCount : 1;
  const disabled = loading || locked;

  const run = () => {
    const { executeFn } = useExecutionStore.getState();
    if (!disabled && executeFn) void executeFn(id);
  };

  const handleStyle = { width: 10, height: 10, background: dot, border: "2px solid white" };
  const border =
    selected && !locked
      ? "border-zinc-400 shadow-tinted-md dark:border-zinc-500"
      : "border-zinc-200 shadow-tinted hover:shadow-tinted-md dark:border-zinc-800";

  return (
    <div
      data-testid="request-node"
      className={
        "relative min-w-[180px] rounded-xl border bg-white transition-shadow dark:bg-zinc-900 " +
        border +
        (locked ? " opacity-70" : "")
      }
    >
      <div
        className="absolute inset-y-0 left-0 w-[3px] rounded-l-xl"
        style={{
          background: dot,
          opacity: selected ? 1 : 0.6,
          boxShadow: selected ? `0 0 8px ${dot}66` : undefined,
        }}
      />
      {locked && (
        <LockIcon
          size={12}
          className="absolute right-2 top-2 text-amber-500"
          aria-label="Bloqueado"
        />
      )}
      <div className="px-3.5 pb-3 pt-3">
        <div className="mb-2.5 flex items-center gap-1.5 pr-4">
          <span className="h-1.5 w-1.5 rounded-full" style={{ background: dot }} />
          <span className="text-xs font-bold uppercase" style={{ color: dot }}>
            {method}
          </span>
          <span className="ml-auto text-[10px] text-zinc-400">Solicitud</span>
          {repeat > 1 && (
            <span className="rounded bg-zinc-100 px-1 text-[10px] font-semibold text-zinc-600 dark:bg-zinc-800 dark:text-zinc-300">
              ×{repeat}
            </span>
          )}
        </div>
        <button
          type="button"
          className="nodrag flex w-full items-center justify-center gap-1.5 rounded-lg py-1.5 text-xs font-semibold text-white transition-all disabled:cursor-not-allowed"
          disabled={disabled}
          onClick={run}
          onMouseEnter={() => setHover(true)}
          onMouseLeave={() => setHover(false)}
          style={{
            background: disabled
              ? NEUTRAL_COLOR
              : `linear-gradient(135deg, ${colors.from}, ${colors.to})`,
            transform: hover && !disabled ? "translateY(-1px)" : undefined,
            boxShadow: disabled ? undefined : `0 4px 12px ${dot}${hover ? "44" : "22"}`,
          }}
        >
          {loading ? (
            <>
              <SpinnerIcon size={12} /> Enviando...
            </>
          ) : locked ? (
            <>
              <LockIcon size={12} /> Bloqueado
            </>
          ) : (
            <>
              <PlayIcon size={11} /> Ejecutar
            </>
          )}
        </button>
      </div>
      <Handle type="target" position={Position.Left} style={handleStyle} />
      <Handle type="source" position={Position.Bottom} style={handleStyle} />
    </div>
  );
}

export const RequestNode = memo(RequestNodeView, sameNodeView);
