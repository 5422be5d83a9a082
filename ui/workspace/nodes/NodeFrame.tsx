// The card every canvas node stands in: its border, its colour strip, the lock
// of a locked node, the header's dot and the two handles edges meet.
import { Handle, Position } from "@xyflow/react";
import type { ReactNode } from "react";
import { LockIcon } from "../../shell/icons";

const idleBorder = "border-zinc-200 shadow-tinted hover:shadow-tinted-md dark:border-zinc-800";

export type NodeFrameProps = {
  testId: string;
  /** The card's width class. */
  width: string;
  /** Strip, header dot and handles. */
  color: string;
  selected: boolean;
  locked: boolean;
  /** Border and shadow of a selected node that is not locked. */
  selectedBorder: string;
  /** Whether the strip is lit, and its shadow then. */
  lit: boolean;
  glow: string;
  /** Whether the strip fades as it lights up. */
  fadeStrip?: boolean;
  /** Above the card's top edge (a group's title). */
  tag?: ReactNode;
  headerClass: string;
  /** The header after its dot. */
  header: ReactNode;
  /** Where edges leave; they arrive on the left. */
  source: Position;
  handleClass?: string;
  children: ReactNode;
};

export function NodeFrame({
  testId,
  width,
  color,
  selected,
  locked,
  selectedBorder,
  lit,
  glow,
  fadeStrip = false,
  tag,
  headerClass,
  header,
  source,
  handleClass,
  children,
}: NodeFrameProps) {
  const handleStyle = { width: 10, height: 10, background: color, border: "2px solid white" };
  return (
    <div
      data-testid={testId}
      className={
        "relative " +
        width +
        " rounded-xl border bg-white transition-shadow dark:bg-zinc-900 " +
        (selected && !locked ? selectedBorder : idleBorder) +
        (locked ? " opacity-70" : "")
      }
    >
      <div
        className={
          "absolute inset-y-0 left-0 w-[3px] rounded-l-xl" + (fadeStrip ? " transition-all" : "")
        }
        style={{
          background: color,
          opacity: lit ? 1 : 0.6,
          boxShadow: lit ? glow : undefined,
        }}
      />
      {tag}
      {locked && (
        <LockIcon
          size={12}
          className="absolute right-2 top-2 text-amber-500"
          aria-label="Bloqueado"
        />
      )}
      <div className="px-3.5 pb-3 pt-3">
        <div className={headerClass}>
          <span className="h-1.5 w-1.5 rounded-full" style={{ background: color }} />
          {header}
        </div>
        {children}
      </div>
      <Handle type="target" position={Position.Left} style={handleStyle} className={handleClass} />
      <Handle type="source" position={source} style={handleStyle} className={handleClass} />
    </div>
  );
}
