// The bar above the canvas: undo/redo, flow files, layout, theme and account.
import { useState, type ReactNode } from "react";
import { AppLogo } from "../../shell/AppLogo";
import type { AccountUser } from "../../account/userStore";
import { useEnvironmentStore } from "../environments/environmentStore";
import type { FlowEdge, FlowNode } from "../records";
import { useUndoStore, type CanvasSnapshot } from "../undo/undoStore";
import {
  GearIcon,
  KeyboardIcon,
  LayersIcon,
  LayoutIcon,
  LoadIcon,
  MoonIcon,
  RedoIcon,
  SaveIcon,
  SunIcon,
  UndoIcon,
} from "../../shell/icons";
import { SignInGate } from "../../account/SignInGate";

export type TopBarProps = {
  undo(nodes: FlowNode[], edges: FlowEdge[]): CanvasSnapshot | null;
  redo(nodes: FlowNode[], edges: FlowEdge[]): CanvasSnapshot | null;
  canUndo: boolean;
  canRedo: boolean;
  saveFlow(): void;
  loadFlow(): void;
  autoLayout(): void;
  dark: boolean;
  setDark(dark: boolean): void;
  goToSettings(): void;
  user: AccountUser | null;
  onSignOut(): void;
  setShowProfile(show: boolean): void;
  setShowShortcuts(show: boolean): void;
  onToggleEnvPanel(): void;
  nodes: FlowNode[];
  edges: FlowEdge[];
  /** Applies a restored snapshot to the canvas. */
  applySnapshot(snapshot: CanvasSnapshot): void;
  /** The group search, when supplied. */
  groupSearch?: ReactNode;
};

const iconButton =
  "flex h-8 items-center gap-1.5 rounded-md px-2 text-xs font-medium text-zinc-600 transition-colors " +
  "hover:bg-zinc-100 hover:text-zinc-900 disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:bg-transparent " +
  "dark:text-zinc-300 dark:hover:bg-zinc-800 dark:hover:text-zinc-100";

const Separator = () => <span className="mx-1 h-5 w-px bg-zinc-200 dark:bg-zinc-800" />;

export function TopBar(props: TopBarProps) {
  const { nodes, edges, user } = props;
  const pastCount = useUndoStore((s) => s.past.length);
  const activeProfile = useEnvironmentStore((s) => s.activeProfile);
  const [menuOpen, setMenuOpen] = useState(false);

  const step = (fn: TopBarProps["undo"]) => {
    const snapshot = fn(nodes, edges);
    if (snapshot) props.applySnapshot(snapshot);
  };

  return (
    <header className="flex h-12 shrink-0 items-center gap-1 border-b border-zinc-200 bg-white px-3 dark:border-zinc-800 dark:bg-zinc-950">
      <div className="flex items-center gap-2 pr-1">
        <AppLogo size={22} />
        <span className="text-sm font-bold tracking-tight text-zinc-900 dark:text-zinc-100">
          Varqo
        </span>
      </div>
      <Separator />
      <button
        type="button"
        className={iconButton}
        title="Deshacer (Ctrl+Z)"
        aria-label="Deshacer (Ctrl+Z)"
        disabled={!props.canUndo}
        onClick={() => step(props.undo)}
      >
        <UndoIcon />
      </button>
      {props.canUndo && (
        <span
          data-testid="undo-count"
          className="-ml-1 flex h-4 min-w-4 items-center justify-center rounded-full bg-zinc-200 px-1 text-[9px] font-semibold text-zinc-700 dark:bg-zinc-700 dark:text-zinc-200"
        >
          {pastCount}
        </span>
      )}
      <button
        type="button"
        className={iconButton}
        title="Rehacer (Ctrl+Shift+Z)"
        aria-label="Rehacer (Ctrl+Shift+Z)"
        disabled={!props.canRedo}
        onClick={() => step(props.redo)}
      >
        <RedoIcon />
      </button>
      <Separator />
      <button type="button" className={iconButton} title="Guardar flujo" onClick={props.saveFlow}>
        <SaveIcon /> Guardar
      </button>
      <button type="button" className={iconButton} title="Cargar flujo" onClick={props.loadFlow}>
        <LoadIcon /> Cargar
      </button>
      <button
        type="button"
        className={iconButton}
        title="Auto-layout nodos"
        aria-label="Auto-layout nodos"
        onClick={props.autoLayout}
      >
        <LayoutIcon />
      </button>

      <div className="flex flex-1 justify-center">
        <SignInGate label="Inicia sesión para buscar grupos guardados">
          {props.groupSearch}
        </SignInGate>
      </div>

      <button
        type="button"
        className={iconButton}
        title="Atajos de teclado"
        aria-label="Atajos de teclado"
        onClick={() => props.setShowShortcuts(true)}
      >
        <KeyboardIcon />
      </button>
      <button
        type="button"
        className={iconButton}
        title="Entornos"
        aria-label="Entornos"
        onClick={props.onToggleEnvPanel}
      >
        <LayersIcon />
        <span className="font-mono text-[11px]">{activeProfile}</span>
      </button>
      <button
        type="button"
        className={iconButton}
        title="Alternar tema"
        aria-label="Alternar tema"
        onClick={() => props.setDark(!props.dark)}
      >
        {props.dark ? <SunIcon /> : <MoonIcon />}
      </button>
      <div
        className="relative"
        onMouseEnter={() => setMenuOpen(true)}
        onMouseLeave={() => setMenuOpen(false)}
      >
        <button
          type="button"
          className={iconButton}
          title="Configuración"
          aria-label="Configuración"
          onClick={props.goToSettings}
        >
          <GearIcon />
        </button>
        {user && menuOpen && (
          <div
            role="menu"
            className="absolute right-0 top-full z-50 w-44 rounded-lg border border-zinc-200 bg-white py-1 shadow-tinted-lg dark:border-zinc-700 dark:bg-zinc-900"
          >
            <div className="truncate px-3 py-1.5 text-[11px] text-zinc-500 dark:text-zinc-400">
              {user.email}
            </div>
            <button
              type="button"
              role="menuitem"
              className="w-full px-3 py-1.5 text-left text-xs text-zinc-700 hover:bg-zinc-100 dark:text-zinc-200 dark:hover:bg-zinc-800"
              onClick={() => props.setShowProfile(true)}
            >
              Perfil
            </button>
            <button
              type="button"
              role="menuitem"
              className="w-full px-3 py-1.5 text-left text-xs text-red-600 hover:bg-red-50 dark:text-red-400 dark:hover:bg-red-950"
              onClick={props.onSignOut}
            >
              Cerrar sesión
            </button>
          </div>
        )}
      </div>
    </header>
  );
}
