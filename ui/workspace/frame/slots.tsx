// Places in the frame for the screens, panels and dialogs that other parts of
// the program supply, each with the hand-overs it receives, and for the work
// of theirs the frame starts. Whoever builds one plugs it in: the workspace's
// own in `workspaceSlots` below, other subsystems' through
// `WorkspaceSlotsProvider` from the page's top. Until then a place shows a
// short notice with a way back.
import { createContext, useContext, useMemo, type ComponentType, type ReactNode } from "react";
import type { DiscoveredEndpoint, GithubImportScreenProps } from "../../account/discoveredEndpoint";
import { AssistantPanel, type AssistantPanelProps } from "../assistant/AssistantPanel";
import { CodeExportPanel, type CodeExportPanelProps } from "../export/CodeExportPanel";
import { CloseButton } from "../../shell/CloseButton";
import { GroupHistoryDialog, type GroupHistoryDialogProps } from "./GroupHistoryDialog";

/** What the canvas takes of a mock API to call it. */
export type MockApiToTest = { name: string; methods: string[]; path: string; port: number };

export type MockApiScreenProps = {
  onClose(): void;
  /** "Probar": the API goes onto the canvas and the screen closes. */
  onTestInCanvas(api: MockApiToTest): void;
};

export type WorkspaceSlots = {
  MockApiScreen: ComponentType<MockApiScreenProps>;
  GithubImportScreen: ComponentType<GithubImportScreenProps>;
  AssistantPanel: ComponentType<AssistantPanelProps>;
  CodeExportPanel: ComponentType<CodeExportPanelProps>;
  GroupHistoryDialog: ComponentType<GroupHistoryDialogProps>;
  /** GitHub import's "Crear Mock API": stores one mock API per endpoint; false when refused. */
  createMockApis(endpoints: DiscoveredEndpoint[]): boolean;
};

export function PendingPanel({
  title,
  onClose,
  wide = false,
}: {
  title: string;
  onClose(): void;
  wide?: boolean;
}) {
  return (
    <div
      className={
        "flex h-full flex-col border-l border-zinc-200 bg-white dark:border-zinc-800 dark:bg-zinc-950 " +
        (wide ? "w-full" : "w-80")
      }
    >
      <header className="flex items-center justify-between border-b border-zinc-200 px-4 py-3 dark:border-zinc-800">
        <span className="text-sm font-semibold text-zinc-800 dark:text-zinc-100">{title}</span>
        <CloseButton onClose={onClose} />
      </header>
      <p className="p-4 text-xs text-zinc-500 dark:text-zinc-400">No disponible todavía.</p>
    </div>
  );
}

export const workspaceSlots: WorkspaceSlots = {
  MockApiScreen: ({ onClose }) => <PendingPanel title="Generar API" wide onClose={onClose} />,
  GithubImportScreen: ({ onClose }) => <PendingPanel title="Desde GitHub" wide onClose={onClose} />,
  AssistantPanel,
  CodeExportPanel,
  GroupHistoryDialog,
  createMockApis: () => false,
};

const SlotsContext = createContext<WorkspaceSlots>(workspaceSlots);

/** Supplies other subsystems' screens; places left out keep the workspace's own. */
export function WorkspaceSlotsProvider({
  slots,
  children,
}: {
  slots: Partial<WorkspaceSlots>;
  children: ReactNode;
}) {
  const value = useMemo(() => ({ ...workspaceSlots, ...slots }), [slots]);
  return <SlotsContext.Provider value={value}>{children}</SlotsContext.Provider>;
}

export const useWorkspaceSlots = () => useContext(SlotsContext);
