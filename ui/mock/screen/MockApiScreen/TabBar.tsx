// The row of tabs over the API shown: each tab with the name of its API and
// a dot for its server (grey stopped, the method's colour when running and
// active, green when running behind), its close cross, and "+" for a new one.
import { CloseButton } from "../../../shell/CloseButton";
import { PlusIcon } from "../../../shell/icons";
import { methodLook } from "../../../shell/methodLook";
import type { MockApi } from "../../mockApis";
import type { useTabs } from "./useTabs";

export function TabBar({ tabs, list }: { tabs: ReturnType<typeof useTabs>; list: MockApi[] }) {
  return (
    <div
      role="tablist"
      aria-label="Pestañas"
      className="flex items-center gap-0.5 overflow-x-auto border-b border-zinc-200 bg-white px-2 pt-1.5 dark:border-zinc-800 dark:bg-zinc-900"
    >
      {tabs.tabs.map((tab) => {
        const tabApi = list.find((a) => a.id === tab.apiId);
        const active = tab.id === tabs.activeTabId;
        const dot = !tabApi?.running
          ? "#a1a1aa"
          : active
            ? methodLook(tabApi.methods[0] ?? "GET").dot
            : "#10b981";
        return (
          <div
            key={tab.id}
            className={
              "group flex max-w-[200px] items-center gap-1.5 rounded-t-md border border-b-0 px-2.5 py-1.5 text-xs " +
              (active
                ? "border-zinc-200 bg-zinc-50 text-zinc-900 dark:border-zinc-700 dark:bg-zinc-950 dark:text-zinc-100"
                : "border-transparent text-zinc-500 hover:text-zinc-800 dark:text-zinc-400 dark:hover:text-zinc-100")
            }
          >
            <button
              type="button"
              role="tab"
              aria-selected={active}
              className="flex min-w-0 items-center gap-1.5"
              onClick={() => tabs.setActiveTabId(tab.id)}
            >
              <span
                data-testid="tab-dot"
                className="h-2 w-2 shrink-0 rounded-full"
                style={{ background: dot }}
              />
              <span className="truncate">{tabApi ? tabApi.name : "Nueva pestaña"}</span>
            </button>
            <CloseButton
              label="Cerrar pestaña"
              className="rounded p-0.5 text-zinc-400 hover:bg-zinc-200 hover:text-zinc-700 dark:hover:bg-zinc-800"
              onClose={() => tabs.closeTab(tab.id)}
            >
              ×
            </CloseButton>
          </div>
        );
      })}
      <button
        type="button"
        aria-label="Nueva pestaña"
        className="ml-1 rounded p-1 text-zinc-400 hover:bg-zinc-100 hover:text-zinc-700 dark:hover:bg-zinc-800"
        onClick={tabs.newTab}
      >
        <PlusIcon size={13} />
      </button>
    </div>
  );
}
