// One entry of the node palette: click to add near the centre, or drag onto the canvas.
import { useEffect, useRef } from "react";
import { onMotionFrame } from "../../shell/motion";
import { DRAG_DATA_TYPE } from "../canvas/FlowCanvas";
import { paletteEntry } from "../nodes/registry";
import { URL_NODE_COLOR } from "../records";

export type PaletteItemProps = { type: string; onAdd(type: string): void };

const PING_SECONDS = 3;

// The ease-out curve cubic-bezier(0, 0, 0.2, 1) at `x`, found by halving.
function easeOut(x: number): number {
  if (x <= 0) return 0;
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 20; i++) {
    const s = (lo + hi) / 2;
    if (0.6 * s * s * (1 - s) + s ** 3 < x) lo = s;
    else hi = s;
  }
  const s = (lo + hi) / 2;
  return 3 * s * s - 2 * s ** 3;
}

/**
 * The dot's ring `seconds` into the clock: every three seconds it grows to
 * twice its size while fading from 20 % to nothing in the first three
 * quarters, then waits.
 */
export function pingAt(seconds: number): { scale: number; opacity: number } {
  const phase = (seconds / PING_SECONDS) % 1;
  if (phase >= 0.75) return { scale: 2, opacity: 0 };
  const q = easeOut(phase / 0.75);
  return { scale: 1 + q, opacity: 0.2 * (1 - q) };
}

export function PaletteItem({ type, onAdd }: PaletteItemProps) {
  const ring = useRef<HTMLSpanElement>(null);
  useEffect(
    () =>
      onMotionFrame((seconds) => {
        const { scale, opacity } = pingAt(seconds);
        ring.current?.style.setProperty("transform", `scale(${scale})`);
        ring.current?.style.setProperty("opacity", String(opacity));
      }),
    [],
  );
  // A type no kind offers still shows, in the URL colour under its own name.
  const entry = paletteEntry(type) ?? {
    label: type.toUpperCase(),
    hint: "Solicitud",
    color: URL_NODE_COLOR,
  };
  return (
    <button
      type="button"
      draggable
      data-testid={"palette-" + type}
      onDragStart={(e) => {
        e.dataTransfer.setData(DRAG_DATA_TYPE, type);
        e.dataTransfer.effectAllowed = "move";
      }}
      onClick={() => onAdd(type)}
      className="group flex w-full cursor-grab items-center gap-2.5 rounded-lg border border-zinc-200 bg-white px-3 py-2 text-left transition-shadow hover:shadow-tinted-md active:cursor-grabbing dark:border-zinc-800 dark:bg-zinc-900"
    >
      <span className="relative flex h-2 w-2">
        <span
          ref={ring}
          className="absolute inline-flex h-full w-full rounded-full"
          style={{ background: entry.color }}
        />
        <span
          className="relative inline-flex h-2 w-2 rounded-full"
          style={{ background: entry.color }}
        />
      </span>
      <span className="text-xs font-semibold text-zinc-800 dark:text-zinc-100">{entry.label}</span>
      <span className="ml-auto text-[10px] text-zinc-400">{entry.hint}</span>
    </button>
  );
}
