// The screen's tabs: each shows one API or none yet, and one is active.
import { useState } from "react";
import { generateUuid } from "../../../shell/ids";

export type Tab = { id: string; apiId: string | null };

export function useTabs() {
  const [tabs, setTabs] = useState<Tab[]>([]);
  const [activeTabId, setActiveTabId] = useState<string | null>(null);
  const activeTab = tabs.find((t) => t.id === activeTabId) ?? null;

  const openTab = (apiId: string | null) => {
    const tab = { id: generateUuid(), apiId };
    setTabs((all) => [...all, tab]);
    setActiveTabId(tab.id);
  };

  /** Shows the API in the active tab, or in a new one when no tab is open. */
  const selectApi = (apiId: string) => {
    if (activeTab?.apiId === apiId) return;
    if (activeTab) {
      setTabs((all) => all.map((t) => (t.id === activeTab.id ? { ...t, apiId } : t)));
      return;
    }
    openTab(apiId);
  };

  const closeTab = (id: string) => {
    const at = tabs.findIndex((t) => t.id === id);
    const rest = tabs.filter((t) => t.id !== id);
    setTabs(rest);
    if (id === activeTabId) setActiveTabId((rest[at] ?? rest[rest.length - 1])?.id ?? null);
  };

  /** The API is gone: the tabs that showed it show none. */
  const forgetApi = (apiId: string) =>
    setTabs((all) => all.map((t) => (t.apiId === apiId ? { ...t, apiId: null } : t)));

  return {
    tabs,
    activeTabId,
    activeTab,
    setActiveTabId,
    selectApi,
    newTab: () => openTab(null),
    closeTab,
    forgetApi,
  };
}
