// One entry of the node palette: click to add near the centre, or drag onto the canvas.
import { DRAG_DATA_TYPE } from "../canvas/FlowCanvas";
import { paletteEntry } from "../nodes/registry";
import { URL_NODE_COLOR } from "../records";

export type PaletteItemProps = { type: string; onAdd(type: string): void };

export function PaletteItem({ type, onAdd }: PaletteItemProps) {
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
          className="absolute inline-flex h-full w-full animate-ping rounded-full opacity-20"
          style={{ background: entry.color, animationDuration: "3s" }}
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
