// The mock manager: the list of mock APIs on the left, tabs and the API of
// the active tab on the right, and the dialogs over both. It is created anew
// at every opening; the list lives on in local storage and in the list store.
// Its state and actions are one hook; its parts are files beside this one.
import { UploadIcon } from "../../../shell/icons";
import type { MockApiScreenProps } from "../../../workspace/frame/slots";
import { MockDetailPanel } from "../MockDetailPanel";
import { MockSidebar } from "../MockSidebar";
import { ScreenDialogs } from "./ScreenDialogs";
import { ScreenNotices } from "./ScreenNotices";
import { TabBar } from "./TabBar";
import { useMockApiScreen, type MockApiScreenState } from "./useMockApiScreen";

function ImportButtons({ screen: s }: { screen: MockApiScreenState }) {
  return (
    <div className="flex flex-col gap-1.5 border-t border-zinc-200 p-3 dark:border-zinc-800">
      {(["openapi", "postman"] as const).map((kind) => (
        <button
          key={kind}
          type="button"
          onClick={() => s.imports.setImport(kind, { open: true })}
          className="flex items-center gap-2 rounded-md px-2 py-1.5 text-xs font-medium text-zinc-600 hover:bg-zinc-100 dark:text-zinc-300 dark:hover:bg-zinc-800"
        >
          <UploadIcon size={13} />
          {kind === "openapi" ? "Importar OpenAPI" : "Importar Postman"}
        </button>
      ))}
    </div>
  );
}

function NothingShown({ hasTabs }: { hasTabs: boolean }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-1 text-center">
      <p className="text-sm font-medium text-zinc-700 dark:text-zinc-200">
        {hasTabs ? "API aún no seleccionada" : "Selecciona una API"}
      </p>
      <p className="text-xs text-zinc-400">
        {hasTabs ? "Elige una desde la barra lateral" : "Presiona + para abrir una pestaña"}
      </p>
    </div>
  );
}

export function MockApiScreen({ onClose, onTestInCanvas }: MockApiScreenProps) {
  const s = useMockApiScreen(onTestInCanvas);
  const { api, tabs } = s;
  return (
    <div className="flex h-full min-h-0 bg-zinc-50 dark:bg-zinc-950">
      <aside className="flex w-[240px] shrink-0 flex-col border-r border-zinc-200 bg-white dark:border-zinc-800 dark:bg-zinc-900">
        <MockSidebar
          mockApis={s.list}
          filter={s.filter}
          search={s.search}
          activeTabApiId={tabs.activeTab?.apiId ?? null}
          onSetFilter={s.setFilter}
          onSetSearch={s.setSearch}
          onSelectApi={tabs.selectApi}
          onTogglePin={s.togglePin}
          onNewApi={s.openCreate}
          onClose={onClose}
        />
        <ImportButtons screen={s} />
      </aside>

      <section className="flex min-w-0 flex-1 flex-col">
        {tabs.tabs.length > 0 && <TabBar tabs={tabs} list={s.list} />}
        <ScreenNotices
          storeProblem={s.storeProblem}
          count={s.list.length}
          restored={s.restored}
          onDismissRestored={s.dismissRestored}
        />
        <div className="min-h-0 flex-1 overflow-y-auto">
          {api ? (
            <MockDetailPanel
              api={api}
              activeMethod={s.activeMethod}
              onSetActiveMethod={s.setActiveMethod}
              editing={s.editing}
              collections={s.collections}
              busy={{
                starting: s.starting.includes(api.id),
                inspecting: s.requests.inspectLoading,
              }}
              serverNotice={s.notices[api.id] ?? null}
              actions={s.actionsFor(api)}
            />
          ) : (
            <NothingShown hasTabs={tabs.tabs.length > 0} />
          )}
        </div>
      </section>

      <ScreenDialogs screen={s} />
    </div>
  );
}
