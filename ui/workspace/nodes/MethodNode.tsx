// The request node: a method, a repeat badge and the run button.
import { Position, type NodeProps } from "@xyflow/react";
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
import { NodeFrame } from "./NodeFrame";
import { sameNodeView } from "./sameView";
import { LockIcon, PlayIcon, SpinnerIcon } from "../../shell/icons";

function MethodNodeView({ id, data, selected }: NodeProps<MethodFlowNode>) {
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

  return (
    <NodeFrame
      testId="request-node"
      width="min-w-[180px]"
      color={dot}
      selected={selected}
      locked={locked}
      selectedBorder="border-zinc-400 shadow-tinted-md dark:border-zinc-500"
      lit={selected}
      glow={`0 0 8px ${dot}66`}
      headerClass="mb-2.5 flex items-center gap-1.5 pr-4"
      header={
        <>
          <span className="text-xs font-bold uppercase" style={{ color: dot }}>
            {method}
          </span>
          <span className="ml-auto text-[10px] text-zinc-400">Solicitud</span>
          {repeat > 1 && (
            <span className="rounded bg-zinc-100 px-1 text-[10px] font-semibold text-zinc-600 dark:bg-zinc-800 dark:text-zinc-300">
              ×{repeat}
            </span>
          )}
        </>
      }
      source={Position.Bottom}
    >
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
    </NodeFrame>
  );
}

export const MethodNode = memo(MethodNodeView, sameNodeView);
