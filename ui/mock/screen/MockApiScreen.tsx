// The mock manager: the list of mock APIs on the left, tabs and the API of
// the active tab on the right, and the dialogs over both. It is created anew
// at every opening; the list lives on in local storage and in the list store.
import { useEffect, useRef, useState } from "react";
import { useUserStore } from "../../account/userStore";
import { failureMessage } from "../../shell/bridge";
import { downloadText } from "../../shell/download";
import { countOf, inNumber } from "../../shell/words";
import type { MockApiScreenProps } from "../../workspace/frame/slots";
import { PlusIcon, UploadIcon } from "../../shell/icons";
import type { RequestLogEntry } from "../bridge";
import { generateUuid, randomPort } from "../ids";
import { importOpenApi } from "../import/openApi";
import { importPostman, mockApiFromPostman } from "../import/postman";
import { MOCK_API_LIMIT, MOCK_LIMIT_MESSAGE, type MockApi } from "../mockApis";
import {
  deleteCloudCopy,
  findMockApi,
  loadMockApiList,
  loadMockApisFromCloud,
  saveMockApis,
  setMockScreenOpen,
  takeToReveal,
  updateMockApi,
  updateMockApis,
  useMockApiStore,
} from "../mockApiStore";
import {
  collectionsOf,
  duplicateOf,
  exportFileName,
  isFull,
  newMockApi,
  withEdits,
} from "../operations";
import {
  editMockApi,
  restoreRecordedServers,
  startMockApi,
  stopBeforeDelete,
  stopMockApi,
} from "../servers";
import { CreateMockDialog } from "./CreateMockDialog";
import {
  ConfirmDialog,
  ImportDialog,
  RequestDialog,
  type ImportKind,
  type ShownRequest,
} from "./Dialogs";
import { methodLook } from "../../shell/methodLook";
import { MockDetailPanel } from "./MockDetailPanel";
import { MockSidebar, shownApis } from "./MockSidebar";
import { CloseButton } from "../../shell/CloseButton";

type Tab = { id: string; apiId: string | null };
type ImportState = { open: boolean; text: string; busy: boolean };

const importNouns: Record<
  ImportKind,
  { noun: string; plural: string; done: string; rest: string; rests: string }
> = {
  openapi: { noun: "API", plural: "APIs", done: "importada", rest: "la", rests: "las" },
  postman: { noun: "endpoint", plural: "endpoints", done: "importado", rest: "el", rests: "los" },
};

/** What an import tells the user: the count added, or what the cap left out. */
export function importReport(kind: ImportKind, found: number, added: number): string {
  const { noun, plural, done, rest, rests } = importNouns[kind];
  if (added === found)
    return countOf(added, noun, plural) + " " + inNumber(added, done) + " correctamente";
  const left = found - added;
  return (
    "Se " +
    inNumber(found, "encontró", "encontraron") +
    " " +
    countOf(found, noun, plural) +
    " y se " +
    inNumber(added, "importó", "importaron") +
    " " +
    added +
    ": el límite de " +
    MOCK_API_LIMIT +
    " APIs de prueba dejó fuera " +
    (left === 1 ? rest + " restante" : rests + " " + left + " restantes")
  );
}

function readers(kind: ImportKind, text: string): MockApi[] {
  return kind === "openapi" ? importOpenApi(text) : importPostman(text).map(mockApiFromPostman);
}

/** Appends while the list holds fewer than the cap; answers the list and how many went in. */
export function appendUpToCap(list: MockApi[], created: MockApi[]) {
  const room = Math.max(0, MOCK_API_LIMIT - list.length);
  const added = created.slice(0, room);
  return { list: [...list, ...added], added: added.length };
}

async function fetchLog<T>(api: MockApi, route: string): Promise<{ ok: boolean; value?: T }> {
  const answer = await fetch("http://127.0.0.1:" + api.port + "/" + route);
  if (!answer.ok) return { ok: false };
  return { ok: true, value: (await answer.json()) as T };
}

export function MockApiScreen({ onClose, onTestInCanvas }: MockApiScreenProps) {
  // Read the stored list before the first display.
  useState(loadMockApiList);
  const list = useMockApiStore((s) => s.list);
  const storeProblem = useMockApiStore((s) => s.storeProblem);
  const starting = useMockApiStore((s) => s.starting);
  const notices = useMockApiStore((s) => s.notices);
  const userId = useUserStore((s) => s.user?.$id ?? null);

  const [tabs, setTabs] = useState<Tab[]>([]);
  const [activeTabId, setActiveTabId] = useState<string | null>(null);
  const [activeMethod, setActiveMethod] = useState("GET");
  const [editing, setEditing] = useState(false);
  const [deleteTarget, setDeleteTarget] = useState<MockApi | null>(null);
  const [duplicateTarget, setDuplicateTarget] = useState<MockApi | null>(null);
  const [shownRequest, setShownRequest] = useState<ShownRequest | null>(null);
  const [inspectLoading, setInspectLoading] = useState(false);
  const [restored, setRestored] = useState<MockApi[]>([]);
  const [createOpen, setCreateOpen] = useState(false);
  const [filter, setFilter] = useState("Todas");
  const [search, setSearch] = useState("");
  const [imports, setImports] = useState<Record<ImportKind, ImportState>>({
    openapi: { open: false, text: "", busy: false },
    postman: { open: false, text: "", busy: false },
  });
  const mounted = useRef(true);

  // Opening: the cloud load, the store write with its cloud copy, the restore.
  useEffect(() => {
    mounted.current = true;
    setMockScreenOpen(true);
    const user = useUserStore.getState().user;
    if (user) void loadMockApisFromCloud(user.$id);
    saveMockApis(useMockApiStore.getState().list);
    const back = restoreRecordedServers(useMockApiStore.getState().list);
    if (back.length > 0) setRestored(back);
    // Opened for APIs just made elsewhere (GitHub import): the first is shown.
    const added = takeToReveal();
    if (added) selectApi(added);
    return () => {
      mounted.current = false;
      setMockScreenOpen(false);
    };
  }, []);

  // A change of the signed-in user: that user's cloud list, and this list copied.
  const firstUser = useRef(userId);
  useEffect(() => {
    if (firstUser.current === userId) return;
    firstUser.current = userId;
    if (userId) void loadMockApisFromCloud(userId);
    saveMockApis(useMockApiStore.getState().list);
  }, [userId]);

  const activeTab = tabs.find((t) => t.id === activeTabId) ?? null;
  const api = list.find((a) => a.id === activeTab?.apiId) ?? null;
  const shownId = api?.id ?? null;

  // Another API shown: its first method, and edit mode ends.
  const lastShown = useRef<string | null>(null);
  useEffect(() => {
    if (lastShown.current === shownId) return;
    lastShown.current = shownId;
    setActiveMethod(api?.methods[0] ?? "GET");
    setEditing(false);
  }, [shownId, api]);

  const selectApi = (apiId: string) => {
    if (activeTab?.apiId === apiId) return;
    if (activeTab) {
      setTabs((all) => all.map((t) => (t.id === activeTab.id ? { ...t, apiId } : t)));
      return;
    }
    const tab = { id: generateUuid(), apiId };
    setTabs((all) => [...all, tab]);
    setActiveTabId(tab.id);
  };

  /** Selects a new API in the list, clearing a filter or search that would hide it. */
  const reveal = (added: MockApi) => {
    if (shownApis([added], filter, search).length === 0) {
      setFilter("Todas");
      setSearch("");
    }
    selectApi(added.id);
  };

  const closeTab = (id: string) => {
    const at = tabs.findIndex((t) => t.id === id);
    const rest = tabs.filter((t) => t.id !== id);
    setTabs(rest);
    if (id === activeTabId) setActiveTabId((rest[at] ?? rest[rest.length - 1])?.id ?? null);
  };

  const newTab = () => {
    const tab = { id: generateUuid(), apiId: null };
    setTabs((all) => [...all, tab]);
    setActiveTabId(tab.id);
  };

  const onCreate: Parameters<typeof CreateMockDialog>[0]["onCreate"] = (
    name,
    methods,
    path,
    portText,
    fields,
    rows,
  ) => {
    const created = newMockApi({ name, methods, path, portText, fields, rows }, generateUuid());
    if (!created) return false;
    if (isFull(useMockApiStore.getState().list)) {
      window.alert(MOCK_LIMIT_MESSAGE);
      return false;
    }
    updateMockApis((all) => [...all, created]);
    setCreateOpen(false);
    reveal(created);
    return true;
  };

  const duplicate = (target: MockApi) => {
    setDuplicateTarget(null);
    if (isFull(useMockApiStore.getState().list)) {
      window.alert(MOCK_LIMIT_MESSAGE);
      return;
    }
    const copy = duplicateOf(target, generateUuid(), randomPort());
    updateMockApis((all) => [...all, copy]);
    reveal(copy);
  };

  const remove = (chosen: MockApi) => {
    // A start may have answered while the question was open.
    const target = findMockApi(chosen.id) ?? chosen;
    void stopBeforeDelete(target);
    updateMockApis((all) => all.filter((a) => a.id !== target.id));
    setTabs((all) => all.map((t) => (t.apiId === target.id ? { ...t, apiId: null } : t)));
    deleteCloudCopy(target.id);
    setDeleteTarget(null);
  };

  const inspect = async (target: MockApi) => {
    setInspectLoading(true);
    try {
      const answer = await fetchLog<RequestLogEntry>(target, "__inspect");
      if (!mounted.current) return;
      if (answer.ok) {
        setShownRequest({ ...answer.value!, source: "inspect" });
      } else {
        setShownRequest(null);
        window.alert("No hay peticiones registradas aún");
      }
    } catch {
      if (mounted.current) window.alert("Error al consultar el inspector");
    } finally {
      if (mounted.current) setInspectLoading(false);
    }
  };

  const history = async (target: MockApi) => {
    try {
      const answer = await fetchLog<RequestLogEntry[]>(target, "__history");
      if (!mounted.current) return;
      if (answer.ok) {
        setShownRequest({
          method: "GET",
          path: "__history",
          body: JSON.stringify(answer.value, null, 2),
          source: "history",
        });
      } else {
        window.alert("No hay historial disponible");
      }
    } catch {
      if (mounted.current) window.alert("Error al consultar el historial");
    }
  };

  const setImport = (kind: ImportKind, change: Partial<ImportState>) =>
    setImports((all) => ({ ...all, [kind]: { ...all[kind], ...change } }));

  const runImport = async (kind: ImportKind) => {
    setImport(kind, { busy: true });
    // Let the spinner show before a large document is read.
    await new Promise((r) => setTimeout(r, 0));
    let created: MockApi[];
    try {
      created = readers(kind, imports[kind].text);
    } catch (error) {
      window.alert("Error al importar: " + failureMessage(error));
      if (mounted.current) setImport(kind, { busy: false });
      return;
    }
    let added = 0;
    updateMockApis((all) => {
      const result = appendUpToCap(all, created);
      added = result.added;
      return result.list;
    });
    if (mounted.current) {
      setImport(kind, { open: false, text: "", busy: false });
      if (added > 0) reveal(created[0]);
    }
    window.alert(importReport(kind, created.length, added));
  };

  const collections = collectionsOf(list);

  return (
    <div className="flex h-full min-h-0 bg-zinc-50 dark:bg-zinc-950">
      <aside className="flex w-[240px] shrink-0 flex-col border-r border-zinc-200 bg-white dark:border-zinc-800 dark:bg-zinc-900">
        <MockSidebar
          mockApis={list}
          filter={filter}
          search={search}
          activeTabApiId={activeTab?.apiId ?? null}
          onSetFilter={setFilter}
          onSetSearch={setSearch}
          onSelectApi={selectApi}
          onTogglePin={(id) => updateMockApi(id, (a) => ({ ...a, pinned: !a.pinned }))}
          onNewApi={() => {
            setCreateOpen(true);
            setEditing(false);
          }}
          onClose={onClose}
        />
        <div className="flex flex-col gap-1.5 border-t border-zinc-200 p-3 dark:border-zinc-800">
          {(["openapi", "postman"] as const).map((kind) => (
            <button
              key={kind}
              type="button"
              onClick={() => setImport(kind, { open: true })}
              className="flex items-center gap-2 rounded-md px-2 py-1.5 text-xs font-medium text-zinc-600 hover:bg-zinc-100 dark:text-zinc-300 dark:hover:bg-zinc-800"
            >
              <UploadIcon size={13} />
              {kind === "openapi" ? "Importar OpenAPI" : "Importar Postman"}
            </button>
          ))}
        </div>
      </aside>

      <section className="flex min-w-0 flex-1 flex-col">
        {tabs.length > 0 && (
          <div
            role="tablist"
            aria-label="Pestañas"
            className="flex items-center gap-0.5 overflow-x-auto border-b border-zinc-200 bg-white px-2 pt-1.5 dark:border-zinc-800 dark:bg-zinc-900"
          >
            {tabs.map((tab) => {
              const tabApi = list.find((a) => a.id === tab.apiId);
              const active = tab.id === activeTabId;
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
                    onClick={() => setActiveTabId(tab.id)}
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
                    onClose={() => closeTab(tab.id)}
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
              onClick={newTab}
            >
              <PlusIcon size={13} />
            </button>
          </div>
        )}

        {storeProblem && (
          <p
            role="alert"
            className="mx-4 mt-3 rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-xs text-red-700 dark:border-red-900 dark:bg-red-950/60 dark:text-red-300"
          >
            {storeProblem}
          </p>
        )}
        {list.length > MOCK_API_LIMIT && (
          <p className="mx-4 mt-3 rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-xs text-amber-800 dark:border-amber-900 dark:bg-amber-950/60 dark:text-amber-300">
            {"Hay " +
              list.length +
              " APIs de prueba y el límite es " +
              MOCK_API_LIMIT +
              ": se conservan todas, pero no se pueden crear más hasta que elimines algunas."}
          </p>
        )}
        {restored.length > 0 && (
          <div className="mx-4 mt-3 flex items-center gap-3 rounded-lg border border-emerald-200 bg-emerald-50 px-3 py-2 text-xs text-emerald-800 dark:border-emerald-900 dark:bg-emerald-950/60 dark:text-emerald-300">
            <span className="flex-1">
              {countOf(restored.length, "servidor") +
                " " +
                inNumber(restored.length, "restaurado") +
                " automáticamente."}
            </span>
            <button
              type="button"
              className="rounded-md px-2 py-0.5 font-semibold hover:bg-emerald-100 dark:hover:bg-emerald-900"
              onClick={() => setRestored([])}
            >
              OK
            </button>
          </div>
        )}

        <div className="min-h-0 flex-1 overflow-y-auto">
          {api ? (
            <MockDetailPanel
              api={api}
              activeMethod={activeMethod}
              onSetActiveMethod={setActiveMethod}
              editing={editing}
              collections={collections}
              busy={{ starting: starting.includes(api.id), inspecting: inspectLoading }}
              serverNotice={notices[api.id] ?? null}
              actions={{
                start: () => void startMockApi(api),
                stop: () => void stopMockApi(api),
                inspect: () => void inspect(api),
                history: () => void history(api),
                testInCanvas: onTestInCanvas,
                duplicate: () => setDuplicateTarget(api),
                exportApi: () =>
                  downloadText(
                    exportFileName(api.name),
                    JSON.stringify(api, null, 2),
                    "application/json",
                  ),
                confirmDelete: () => setDeleteTarget(api),
                change: (edit) => editMockApi(api.id, edit),
                setEditing,
                saveEdits: (edits) => {
                  const edited = withEdits(api, edits);
                  if (!edited) return;
                  updateMockApi(api.id, () => edited);
                  setEditing(false);
                },
              }}
            />
          ) : (
            <div className="flex h-full flex-col items-center justify-center gap-1 text-center">
              <p className="text-sm font-medium text-zinc-700 dark:text-zinc-200">
                {tabs.length > 0 ? "API aún no seleccionada" : "Selecciona una API"}
              </p>
              <p className="text-xs text-zinc-400">
                {tabs.length > 0
                  ? "Elige una desde la barra lateral"
                  : "Presiona + para abrir una pestaña"}
              </p>
            </div>
          )}
        </div>
      </section>

      {createOpen && <CreateMockDialog onClose={() => setCreateOpen(false)} onCreate={onCreate} />}
      {duplicateTarget && (
        <ConfirmDialog
          title="Duplicar API"
          question={'¿Crear una copia de "' + duplicateTarget.name + '"?'}
          confirm="Duplicar"
          onConfirm={() => duplicate(duplicateTarget)}
          onClose={() => setDuplicateTarget(null)}
        />
      )}
      {deleteTarget && (
        <ConfirmDialog
          title="Eliminar API"
          question={
            deleteTarget.running
              ? "La API está en ejecución. ¿Detener y eliminar?"
              : "¿Eliminar esta API definitivamente?"
          }
          confirm="Eliminar"
          danger
          onConfirm={() => remove(deleteTarget)}
          onClose={() => setDeleteTarget(null)}
        />
      )}
      {shownRequest && (
        <RequestDialog request={shownRequest} onClose={() => setShownRequest(null)} />
      )}
      {(["openapi", "postman"] as const).map(
        (kind) =>
          imports[kind].open && (
            <ImportDialog
              key={kind}
              kind={kind}
              text={imports[kind].text}
              busy={imports[kind].busy}
              onText={(text) => setImport(kind, { text })}
              onImport={() => void runImport(kind)}
              onClose={() => setImport(kind, { open: false })}
            />
          ),
      )}
    </div>
  );
}
