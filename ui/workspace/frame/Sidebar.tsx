// The left column: the workspace's entries, or the node palette.
import type { ReactNode } from "react";
import { PaletteItem } from "./PaletteItem";
import { paletteEntries } from "../nodes/registry";
import { SignInGate } from "../../account/SignInGate";
import {
  BackIcon,
  ClockIcon,
  CodeIcon,
  GithubIcon,
  LayersIcon,
  PlusIcon,
  ServerIcon,
  SparkIcon,
} from "../../shell/icons";

export type SidebarMode = "options" | "nodes";

export type SidebarProps = {
  sidebarMode: SidebarMode;
  setSidebarMode(mode: SidebarMode): void;
  showMockApi: boolean;
  showGithubSection: boolean;
  showEnvPanel: boolean;
  showExportCode: boolean;
  setShowHistory(show: boolean): void;
  setShowMockApi(show: boolean): void;
  setShowGithubSection(show: boolean): void;
  setShowEnvPanel(show: boolean): void;
  setShowExportCode(show: boolean): void;
  setShowAiChat(show: boolean): void;
  addNodeToCanvas(type: string): void;
  setSelectedNode(node: null): void;
  /** The collections section, when supplied. */
  collectionsSection?: ReactNode;
};

function Entry({
  active = false,
  icon,
  label,
  onClick,
}: {
  active?: boolean;
  icon: ReactNode;
  label: string;
  onClick(): void;
}) {
  return (
    <button
      type="button"
      aria-current={active ? "page" : undefined}
      onClick={onClick}
      className={
        "relative flex w-full items-center gap-2.5 rounded-md px-3 py-2 text-left text-xs font-medium transition-colors " +
        (active
          ? "bg-zinc-100 text-zinc-900 dark:bg-zinc-800 dark:text-zinc-100"
          : "text-zinc-500 hover:bg-zinc-50 hover:text-zinc-800 dark:text-zinc-400 dark:hover:bg-zinc-900 dark:hover:text-zinc-100")
      }
    >
      {active && (
        <span className="absolute inset-y-1 left-0 w-0.5 rounded bg-zinc-900 dark:bg-zinc-100" />
      )}
      {icon}
      {label}
    </button>
  );
}

export function Sidebar(p: SidebarProps) {
  // Opening one main-area view closes the others; the assistant stays as it is.
  const open = (view: "mock" | "github" | "env" | "export") => {
    p.setShowMockApi(view === "mock");
    p.setShowGithubSection(view === "github");
    p.setShowEnvPanel(view === "env");
    p.setShowExportCode(view === "export");
    p.setSelectedNode(null);
  };

  if (p.sidebarMode === "nodes") {
    return (
      <nav className="flex w-52 shrink-0 flex-col gap-1 border-r border-zinc-200 bg-white p-3 dark:border-zinc-800 dark:bg-zinc-950">
        <Entry icon={<BackIcon />} label="Volver" onClick={() => p.setSidebarMode("options")} />
        <h2 className="px-1 pb-1 pt-3 text-[10px] font-semibold uppercase tracking-wider text-zinc-400">
          Nodos
        </h2>
        <div className="flex flex-col gap-1.5">
          {paletteEntries.map(({ type }) => (
            <PaletteItem key={type} type={type} onAdd={(t) => p.addNodeToCanvas(t)} />
          ))}
        </div>
      </nav>
    );
  }

  return (
    <nav className="flex w-52 shrink-0 flex-col gap-1 border-r border-zinc-200 bg-white p-3 dark:border-zinc-800 dark:bg-zinc-950">
      <Entry
        active={!p.showMockApi && !p.showGithubSection}
        icon={<PlusIcon size={15} />}
        label="Hacer peticiones"
        onClick={() => {
          p.setSidebarMode("nodes");
          p.setShowMockApi(false);
          p.setShowGithubSection(false);
          p.setShowEnvPanel(false);
          p.setShowExportCode(false);
        }}
      />
      <SignInGate label="Inicia sesión para ver el historial">
        <Entry icon={<ClockIcon />} label="Historial" onClick={() => p.setShowHistory(true)} />
      </SignInGate>
      <SignInGate label="Inicia sesión para usar APIs mock">
        <Entry
          active={p.showMockApi}
          icon={<ServerIcon />}
          label="Generar API"
          onClick={() => open("mock")}
        />
      </SignInGate>
      <Entry
        active={p.showGithubSection}
        icon={<GithubIcon />}
        label="Desde GitHub"
        onClick={() => open("github")}
      />
      <Entry
        active={p.showEnvPanel}
        icon={<LayersIcon />}
        label="Entornos"
        onClick={() => open("env")}
      />
      <Entry
        active={p.showExportCode}
        icon={<CodeIcon />}
        label="Exportar código"
        onClick={() => open("export")}
      />
      {p.collectionsSection}
      <div className="mt-auto">
        <Entry icon={<SparkIcon />} label="Asistente IA" onClick={() => p.setShowAiChat(true)} />
      </div>
    </nav>
  );
}
