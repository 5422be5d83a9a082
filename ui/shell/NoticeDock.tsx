// Where the page's floating notices (downloads, storage, cloud copies) show:
// one column at the top or at the bottom of the window, above every dialog's
// backdrop. The dock says how much of the window's height it takes, and the
// dialogs (./Dialog) keep out of that room, so a notice never covers a
// dialog's controls and stays readable and closable while one is open.
import { useLayoutEffect, useRef, type ReactNode } from "react";

type DockSide = "top" | "bottom";

/** The CSS variable on the root element holding the room a dock takes on its side. */
const noticeRoom = (side: DockSide) => `--notice-room-${side}`;

// Between a notice and the dialog beside it.
const GAP = 8;

/** The room a dock drawn at `box` takes from its edge of a window `height` pixels tall. */
function roomTaken(side: DockSide, box: DOMRect, height: number): number {
  if (box.height === 0) return 0;
  return Math.max(0, Math.ceil(side === "top" ? box.bottom : height - box.top) + GAP);
}

export function NoticeDock({ side, children }: { side: DockSide; children: ReactNode }) {
  const dock = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const el = dock.current!;
    const root = document.documentElement;
    const measure = () =>
      root.style.setProperty(
        noticeRoom(side),
        roomTaken(side, el.getBoundingClientRect(), window.innerHeight) + "px",
      );
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(el);
    window.addEventListener("resize", measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", measure);
      root.style.removeProperty(noticeRoom(side));
    };
  }, [side]);

  return (
    <div
      ref={dock}
      data-notice-dock={side}
      className={
        "pointer-events-none fixed inset-x-0 z-[110] mx-auto flex w-max max-w-[calc(100vw-2rem)] flex-col items-center gap-2 *:pointer-events-auto " +
        (side === "top" ? "top-14" : "bottom-4")
      }
    >
      {children}
    </div>
  );
}
