// The exported text with line numbers and colours, without wrapping. Only
// the lines in view are drawn, and of a very long line only the stretch in
// view: an export holding a body of megabytes costs what a screenful does.
import { memo, useLayoutEffect, useMemo, useRef, useState, type UIEvent } from "react";
import { exportLanguage, type LanguageKey } from "./buildExportText";
import { charsInView, LINE_HEIGHT, linesInView, LONG_LINE, markupOf, piecesOf } from "./codeLines";
import { highlightLine } from "./highlightCode";

// The text's padding inside the view, in pixels (py-2, px-3).
const PAD_Y = 8;
const PAD_X = 12;

type View = { top: number; left: number; height: number; width: number };

type CodeViewProps = { text: string; language: LanguageKey };

/** Drawn again only when the text or the language changes, not with every change of the canvas. */
export const CodeView = memo(function CodeView({ text, language }: CodeViewProps) {
  const box = useRef<HTMLDivElement>(null);
  const ruler = useRef<HTMLSpanElement>(null);
  const [view, setView] = useState<View>({ top: 0, left: 0, height: 0, width: 0 });
  const [charWidth, setCharWidth] = useState(0);

  const lines = useMemo(() => text.split("\n"), [text]);
  const widest = useMemo(() => lines.reduce((w, line) => Math.max(w, line.length), 0), [lines]);
  const mark = exportLanguage(language).commentMark;
  // Each line's markup is made when the line first comes into view.
  const markups = useMemo(() => new Map<number, string>(), [lines, mark]);
  const markup = (i: number) => {
    let made = markups.get(i);
    if (made === undefined) markups.set(i, (made = highlightLine(lines[i], mark)));
    return made;
  };
  const pieces = useMemo(() => new Map<number, ReturnType<typeof piecesOf>>(), [markups]);

  useLayoutEffect(() => {
    const el = box.current!;
    const measure = () => {
      setView({
        top: el.scrollTop,
        left: el.scrollLeft,
        height: el.clientHeight,
        width: el.clientWidth,
      });
      // Again at each resize: the code's font may have arrived since.
      setCharWidth((ruler.current!.getBoundingClientRect().width || 0) / 100);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    observer.observe(ruler.current!);
    return () => observer.disconnect();
  }, []);

  const onScroll = (e: UIEvent<HTMLDivElement>) => {
    const el = e.currentTarget;
    setView((v) =>
      v.top === el.scrollTop && v.left === el.scrollLeft
        ? v
        : { ...v, top: el.scrollTop, left: el.scrollLeft },
    );
  };

  const gutter = String(lines.length).length + 3;
  const shown = linesInView(view.top - PAD_Y, view.height, lines.length);
  // Where the code starts and how much of it the view spans, in characters.
  const perChar = charWidth || 1;
  const codeLeft = (view.left - PAD_X) / perChar - gutter;
  const codeWidth = charWidth ? view.width / perChar : 0;

  const rows = [];
  for (let i = shown.from; i < shown.to; i++) {
    const line = lines[i];
    let html: string;
    let offset = 0;
    if (line.length <= LONG_LINE || !codeWidth) {
      html = markup(i);
    } else {
      let cut = pieces.get(i);
      if (!cut) pieces.set(i, (cut = piecesOf(markup(i))));
      const part = charsInView(line.length, codeLeft, codeWidth);
      html = markupOf(cut, part);
      offset = part.from;
    }
    rows.push(
      <div
        key={i}
        className="absolute left-0 flex w-full"
        style={{ top: PAD_Y + i * LINE_HEIGHT, height: LINE_HEIGHT }}
      >
        <span
          aria-hidden="true"
          className="sticky left-0 shrink-0 select-none border-r border-zinc-200 bg-zinc-50 pr-2 text-right text-zinc-400 dark:border-zinc-800 dark:bg-zinc-900 dark:text-zinc-600"
          style={{ width: `${gutter}ch` }}
        >
          {i + 1}
        </span>
        {/* Safe as markup: highlightLine and markupOf escape every character they take from the text. */}
        <span
          data-line={i + 1}
          className="whitespace-pre pl-3 text-zinc-800 dark:text-zinc-200"
          style={offset ? { paddingLeft: `calc(${offset}ch + ${PAD_X}px)` } : undefined}
          dangerouslySetInnerHTML={{ __html: html }}
        />
      </div>,
    );
  }

  return (
    <div
      ref={box}
      data-testid="export-code"
      onScroll={onScroll}
      className="relative min-h-0 flex-1 overflow-auto rounded-lg border border-zinc-200 bg-zinc-50 font-mono text-[11px] dark:border-zinc-800 dark:bg-zinc-900"
      style={{ lineHeight: `${LINE_HEIGHT}px` }}
    >
      <span ref={ruler} aria-hidden="true" className="invisible absolute whitespace-pre">
        {"0".repeat(100)}
      </span>
      <div
        className="relative"
        style={{
          height: lines.length * LINE_HEIGHT + 2 * PAD_Y,
          width: `calc(${gutter + widest}ch + ${2 * PAD_X}px)`,
          minWidth: "100%",
        }}
      >
        {rows}
      </div>
    </div>
  );
});
