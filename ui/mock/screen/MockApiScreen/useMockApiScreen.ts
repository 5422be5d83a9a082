// The state of the mock manager and what its controls do: the list and its
// filter, the tabs, the API shown with its method and edit mode, and the
// dialogs' changes of the list. The screen's parts only draw it.
import { useEffect, useRef, useState } from "react";
import { downloadText } from "../../../shell/download";
import { useMounted } from "../../../shell/useMounted";
import type { MockApi } from "../../mockApis";
import { updateMockApi, useMockApiStore } from "../../mockApiStore";
import { collectionsOf, exportFileName } from "../../operations";
import { editMockApi, startMockApi, stopMockApi } from "../../servers";
import type { MockDetailActions } from "../MockDetailPanel";
import { useApiEditing } from "../MockDetailPanel/useApiEditing";
import { shownApis } from "../MockSidebar";
import { useImports } from "./useImports";
import { useListChanges } from "./useListChanges";
import { useOpening } from "./useOpening";
import { useRequestLog } from "./useRequestLog";
import { useTabs } from "./useTabs";

export type MockApiScreenState = ReturnType<typeof useMockApiScreen>;

export function useMockApiScreen(onTestInCanvas?: (api: MockApi) => void) {
  const tabs = useTabs();
  const opening = useOpening(tabs.selectApi);
  const mounted = useMounted();
  const list = useMockApiStore((s) => s.list);
  const storeProblem = useMockApiStore((s) => s.storeProblem);
  const starting = useMockApiStore((s) => s.starting);
  const notices = useMockApiStore((s) => s.notices);
  const [filter, setFilter] = useState("Todas");
  const [search, setSearch] = useState("");

  const api = list.find((a) => a.id === tabs.activeTab?.apiId) ?? null;
  const editing = useApiEditing(api);

  // Another API shown: its first method.
  const [activeMethod, setActiveMethod] = useState("GET");
  const shownId = api?.id ?? null;
  const lastShown = useRef<string | null>(null);
  useEffect(() => {
    if (lastShown.current === shownId) return;
    lastShown.current = shownId;
    setActiveMethod(api?.methods[0] ?? "GET");
  }, [shownId, api]);

  /** Selects a new API in the list, clearing a filter or search that would hide it. */
  const reveal = (added: MockApi) => {
    if (shownApis([added], filter, search).length === 0) {
      setFilter("Todas");
      setSearch("");
    }
    tabs.selectApi(added.id);
  };

  const changes = useListChanges({ reveal, forgetApi: tabs.forgetApi });
  const requests = useRequestLog(mounted);
  const imports = useImports(mounted, reveal);

  /** What the panel of the API shown asks of the list. */
  const actionsFor = (shown: MockApi): MockDetailActions => ({
    start: () => void startMockApi(shown),
    stop: () => void stopMockApi(shown),
    inspect: () => void requests.inspect(shown),
    history: () => void requests.history(shown),
    testInCanvas: onTestInCanvas,
    duplicate: () => changes.setDuplicateTarget(shown),
    exportApi: () =>
      downloadText(exportFileName(shown.name), JSON.stringify(shown, null, 2), "application/json"),
    confirmDelete: () => changes.setDeleteTarget(shown),
    change: (edit) => editMockApi(shown.id, edit),
  });

  return {
    list,
    storeProblem,
    starting,
    notices,
    collections: collectionsOf(list),
    ...opening,
    tabs,
    filter,
    setFilter,
    search,
    setSearch,
    togglePin: (id: string) => updateMockApi(id, (a) => ({ ...a, pinned: !a.pinned })),
    api,
    activeMethod,
    setActiveMethod,
    editing,
    actionsFor,
    openCreate: () => {
      changes.setCreateOpen(true);
      editing.end();
    },
    changes,
    requests,
    imports,
  };
}
