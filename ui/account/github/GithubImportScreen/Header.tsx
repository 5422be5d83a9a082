// The screen's head: "Volver", the GitHub mark with the title, and room on
// the right for what the view adds (a count, a close cross).
import type { ReactNode } from "react";
import { GithubMark } from "../../../shell/icons";
import { BackArrow } from "../look";

export function Header({
  title,
  onBack,
  children,
}: {
  title: string;
  onBack(): void;
  children?: ReactNode;
}) {
  return (
    <header className="flex h-12 shrink-0 items-center gap-3 border-b border-zinc-200 px-4 dark:border-zinc-800">
      <button
        type="button"
        onClick={onBack}
        className="inline-flex items-center gap-1.5 rounded-md px-2 py-1 text-xs font-medium text-zinc-600 hover:bg-zinc-100 dark:text-zinc-300 dark:hover:bg-zinc-800"
      >
        <BackArrow size={14} />
        Volver
      </button>
      <span className="h-4 w-px bg-zinc-200 dark:bg-zinc-800" />
      <h1 className="flex items-center gap-2 text-sm font-semibold">
        <GithubMark size={16} />
        {title}
      </h1>
      <div className="ml-auto flex items-center">{children}</div>
    </header>
  );
}
