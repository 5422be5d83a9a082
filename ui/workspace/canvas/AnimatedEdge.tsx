// The canvas's edge: a green bezier with a running dash, and a delete button
// while selected. The dash runs on the page's motion clock: all edges move on
// one tick, and none while nobody is looking.
import {
  EdgeLabelRenderer,
  getBezierPath,
  useReactFlow,
  type ConnectionLineComponentProps,
  type EdgeProps,
} from "@xyflow/react";
import { memo, useEffect, useRef } from "react";
import { CloseIcon } from "../../shell/icons";
import { onMotionFrame } from "../../shell/motion";

/** The dash's offset runs to -24 in a second, then starts again. */
export const dashOffsetAt = (seconds: number) => -24 * (seconds - Math.floor(seconds));

function AnimatedEdgeView({
  id,
  sourceX,
  sourceY,
  targetX,
  targetY,
  sourcePosition,
  targetPosition,
  selected,
  markerEnd,
}: EdgeProps) {
  const { setEdges } = useReactFlow();
  const dash = useRef<SVGPathElement>(null);
  useEffect(
    () =>
      onMotionFrame((seconds) =>
        dash.current?.setAttribute("stroke-dashoffset", String(dashOffsetAt(seconds))),
      ),
    [],
  );
  const [path, labelX, labelY] = getBezierPath({
    sourceX,
    sourceY,
    targetX,
    targetY,
    sourcePosition,
    targetPosition,
  });
  return (
    <>
      <path
        d={path}
        fill="none"
        stroke="transparent"
        strokeWidth={20}
        className="react-flow__edge-interaction"
      />
      <path
        d={path}
        fill="none"
        stroke="#10b981"
        strokeWidth={2}
        className="animated-flow-edge"
        markerEnd={markerEnd}
        style={selected ? { filter: "drop-shadow(0 0 4px rgba(16,185,129,0.35))" } : undefined}
      />
      <path
        ref={dash}
        d={path}
        fill="none"
        stroke="rgba(255,255,255,0.4)"
        strokeWidth={1}
        strokeDasharray="3 6"
        className="animated-flow-dash"
      />
      {selected && (
        <EdgeLabelRenderer>
          <button
            type="button"
            aria-label="Eliminar conexión"
            className="nodrag nopan absolute flex h-5 w-5 items-center justify-center rounded-full bg-zinc-900/70 text-white hover:bg-red-500"
            style={{
              transform: `translate(-50%, -50%) translate(${labelX}px, ${labelY}px)`,
              pointerEvents: "all",
            }}
            // Removed through the library's change stream; no undo snapshot.
            onClick={() => setEdges((edges) => edges.filter((e) => e.id !== id))}
          >
            <CloseIcon size={10} />
          </button>
        </EdgeLabelRenderer>
      )}
    </>
  );
}

export const AnimatedEdge = memo(AnimatedEdgeView);

/** The line shown while the user drags a new connection. */
export function FlowConnectionLine({
  fromX,
  fromY,
  toX,
  toY,
  fromPosition,
  toPosition,
}: ConnectionLineComponentProps) {
  const [path] = getBezierPath({
    sourceX: fromX,
    sourceY: fromY,
    sourcePosition: fromPosition,
    targetX: toX,
    targetY: toY,
    targetPosition: toPosition,
  });
  return <path d={path} fill="none" stroke="#10b981" strokeWidth={1.5} strokeDasharray="4 4" />;
}
