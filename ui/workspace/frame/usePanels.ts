// What the frame shows around the canvas: the sidebar's mode, the selected
// node's side panel, the context menu, the right-hand panels, the two full
// screens and the dialogs. All of it starts closed with every new workspace,
// but for the places a crash interrupted.
import { useCallback, useMemo, useState, type MouseEvent } from "react";
import type { FlowNode } from "../records";
import type { GroupDeleteInfo } from "./DialogHost";
import { recoveredWorkspace, type RecoveredPanels } from "./recovery";
import type { SidebarMode } from "./Sidebar";

export type ContextMenuState = { x: number; y: number; node: FlowNode };

const closed = {
  showHistory: false,
  showProfile: false,
  showShortcuts: false,
  showAiChat: false,
  showEnvPanel: false,
  showExportCode: false,
  showMockApi: false,
  showGithubSection: false,
};
type Flag = keyof typeof closed;
type FlagSetter = (show: boolean | ((shown: boolean) => boolean)) => void;
type FlagSetters = { [F in Flag as `set${Capitalize<F>}`]: FlagSetter };

export type Panels = ReturnType<typeof usePanels>;

export function usePanels() {
  const [sidebarMode, setSidebarMode] = useState<SidebarMode>(
    () => recoveredWorkspace()?.panels.sidebarMode ?? "options",
  );
  const [selectedNode, setSelectedNode] = useState<FlowNode | null>(() => {
    const recovered = recoveredWorkspace();
    return recovered?.nodes.find((n) => n.id === recovered.panels.selectedId) ?? null;
  });
  const [contextMenu, setContextMenu] = useState<ContextMenuState | null>(null);
  const [groupDeleteInfo, setGroupDeleteInfo] = useState<GroupDeleteInfo | null>(null);
  // After a crash, the places that were open open again.
  const [flags, setFlags] = useState(() => {
    const panels = recoveredWorkspace()?.panels;
    const open = (flag: Flag) => panels?.[flag as keyof RecoveredPanels] === true;
    return Object.fromEntries(
      Object.keys(closed).map((f) => [f, open(f as Flag)]),
    ) as typeof closed;
  });

  const setters = useMemo(() => {
    const setter =
      (flag: Flag): FlagSetter =>
      (show) =>
        setFlags((f) => ({ ...f, [flag]: typeof show === "function" ? show(f[flag]) : show }));
    return Object.fromEntries(
      (Object.keys(closed) as Flag[]).map((flag) => [
        "set" + flag[0].toUpperCase() + flag.slice(1),
        setter(flag),
      ]),
    ) as FlagSetters;
  }, []);

  /** A right click selects the node, locked or not, and opens its menu at the pointer. */
  const openContextMenu = useCallback((event: MouseEvent, node: FlowNode) => {
    setSelectedNode(node);
    setContextMenu({ x: event.clientX, y: event.clientY, node });
  }, []);

  /** After a deletion: no side panel, no menu. */
  const closeNodeViews = useCallback(() => {
    setSelectedNode(null);
    setContextMenu(null);
  }, []);

  return {
    ...flags,
    ...setters,
    sidebarMode,
    setSidebarMode,
    selectedNode,
    setSelectedNode,
    contextMenu,
    setContextMenu,
    openContextMenu,
    closeNodeViews,
    groupDeleteInfo,
    setGroupDeleteInfo,
  };
}
