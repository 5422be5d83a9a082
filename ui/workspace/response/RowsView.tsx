// A scrolling box that draws only the rows in view of a long text (see
// rowIndex.ts). The index is built in short slices between the page's other
// work, so the first rows show at once and typing and clicks go on while the
// rest of a large body is walked.
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import type { Row, RowIndex, Tone } from "./rowIndex";

export const ROW_PX = 16;
const BOX_ROWS = 20;
// Past this the box's scroll range is scaled down: the engine cannot lay out
// an element of hundreds of millions of pixels.
const MAX_SCROLL_PX = 16_000_000;
// Without a measured width (no layout yet): a common terminal width.
const FALLBACK_COLS = 80;
const SLICE_MS = 8;
const REPORT_MS = 100;

export type RowsViewProps = {
  /** Builds the index for a box `cols` characters wide; a new function starts a new index. */
  make(cols: number): RowIndex;
  label: string;
  testId: string;
  toneClass?(tone: Tone | null): string;
};

function measureCols(box: HTMLElement, probe: HTMLElement): number {
  const charWidth = probe.getBoundingClientRect().width / probe.textContent!.length;
  const style = getComputedStyle(box);
  const inner =
    box.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
  if (!(charWidth > 0) || !(inner > 0)) return FALLBACK_COLS;
  return Math.max(8, Math.floor(inner / charWidth));
}

function RowLine({ row, toneClass }: { row: Row; toneClass?: RowsViewProps["toneClass"] }) {
  return (
    <div
      data-type={row.tone ?? undefined}
      className={"h-4 whitespace-pre leading-4 " + (toneClass?.(row.tone) ?? "")}
    >
      {/* A line break after a line's last row: copying the rows gives the lines back. */}
      {row.text + (row.endsLine ? "\n" : "")}
    </div>
  );
}

export function RowsView({ make, label, testId, toneClass }: RowsViewProps): ReactNode {
  const box = useRef<HTMLDivElement>(null);
  const probe = useRef<HTMLSpanElement>(null);
  const [cols, setCols] = useState<number | null>(null);
  const [index, setIndex] = useState<RowIndex | null>(null);
  const [rows, setRows] = useState(0);
  const [scrollTop, setScrollTop] = useState(0);

  useLayoutEffect(() => {
    const el = box.current!;
    const measure = () => setCols(measureCols(el, probe.current!));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // The first slice before the first paint, the rest one task at a time.
  useLayoutEffect(() => {
    if (cols === null) return;
    const built = make(cols);
    setIndex(built);
    let timer: ReturnType<typeof setTimeout> | undefined;
    let reported = performance.now();
    const slice = () => {
      const done = built.extend(performance.now() + SLICE_MS);
      const now = performance.now();
      if (done || now - reported >= REPORT_MS) {
        reported = now;
        setRows(built.rows);
      }
      if (!done) timer = setTimeout(slice, 0);
    };
    built.extend(performance.now() + SLICE_MS);
    setRows(built.rows);
    if (!built.complete) timer = setTimeout(slice, 0);
    return () => clearTimeout(timer);
  }, [make, cols]);

  const total = rows * ROW_PX;
  const height = Math.min(total, MAX_SCROLL_PX);
  const boxHeight = Math.max(ROW_PX, Math.min(BOX_ROWS * ROW_PX, total));
  const maxScroll = Math.max(0, height - boxHeight);
  const top = Math.min(scrollTop, maxScroll);
  // 1 unless the range is scaled down.
  const scale = maxScroll > 0 ? (total - boxHeight) / maxScroll : 0;
  const topPx = top * scale;
  const first = Math.floor(topPx / ROW_PX);
  const shown = index ? index.rowsFrom(first, Math.ceil(boxHeight / ROW_PX) + 1) : [];

  return (
    <div className="relative font-mono text-[11px]">
      <span ref={probe} aria-hidden className="invisible absolute whitespace-pre">
        {"0".repeat(64)}
      </span>
      <div
        ref={box}
        role="region"
        aria-label={label}
        data-testid={testId}
        tabIndex={0}
        onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}
        className="relative overflow-auto rounded-md bg-zinc-50 px-2 text-zinc-800 outline-none focus-visible:ring-1 focus-visible:ring-emerald-400 dark:bg-zinc-900 dark:text-zinc-200"
        style={{ height: boxHeight, tabSize: 1 }}
      >
        <div style={{ height }}>
          <div
            className="absolute left-2 min-w-[calc(100%-1rem)]"
            style={{ top: top - (topPx - first * ROW_PX) }}
          >
            {shown.map((row, i) => (
              <RowLine key={first + i} row={row} toneClass={toneClass} />
            ))}
          </div>
        </div>
      </div>
    </div>
  );
}
