// Side panel of the environments: choose, add, rename and remove profiles and
// edit the variables of the active one.
import { useState, type KeyboardEvent } from "react";
import type { HeaderPair } from "../records";
import { useEnvironmentStore } from "./environmentStore";
import { CloseButton } from "../../shell/CloseButton";

const SEARCH_FROM = 6;

const input =
  "min-w-0 flex-1 rounded-md border border-zinc-200 bg-white px-2 py-1 text-xs text-zinc-800 outline-none " +
  "focus:border-emerald-400 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100";
const buttonShape =
  "rounded-md px-2 py-1 text-xs font-medium hover:bg-zinc-100 dark:hover:bg-zinc-800";
const smallButton = buttonShape + " text-zinc-600 dark:text-zinc-300";
const dangerButton = buttonShape + " text-red-600 dark:text-red-400";
const primaryButton =
  "rounded-md bg-emerald-500 px-2 py-1 text-xs font-medium text-white hover:bg-emerald-600";
const sectionTitle =
  "text-[11px] font-semibold uppercase tracking-wide text-zinc-500 dark:text-zinc-400";

function onEnter(action: () => void, onEscape?: () => void) {
  return (e: KeyboardEvent) => {
    if (e.key === "Enter") action();
    else if (e.key === "Escape") onEscape?.();
  };
}

function EnvVarRow({ variable, profile }: { variable: HeaderPair; profile: string }) {
  const upsertVar = useEnvironmentStore((s) => s.upsertVar);
  const removeVar = useEnvironmentStore((s) => s.removeVar);
  const [editing, setEditing] = useState(false);
  const [key, setKey] = useState(variable.key);
  const [value, setValue] = useState(variable.value);

  if (editing) {
    const commit = () => {
      const trimmed = key.trim();
      // The value is stored as typed: blanks may be meaningful in a header or body.
      if (trimmed) upsertVar(profile, trimmed, value);
      setEditing(false);
    };
    return (
      <div className="flex items-center gap-1 py-1">
        <input
          className={input + " font-mono"}
          placeholder="key"
          value={key}
          onChange={(e) => setKey(e.target.value)}
        />
        <span className="text-xs text-zinc-400">=</span>
        <input
          className={input + " font-mono"}
          placeholder="value"
          value={value}
          onChange={(e) => setValue(e.target.value)}
        />
        <button type="button" className={primaryButton} onClick={commit}>
          Ok
        </button>
      </div>
    );
  }

  return (
    <div
      className="group flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 hover:bg-zinc-50 dark:hover:bg-zinc-800/60"
      onClick={() => {
        setKey(variable.key);
        setValue(variable.value);
        setEditing(true);
      }}
    >
      <span className="shrink-0 font-mono text-xs font-medium text-emerald-700 dark:text-emerald-400">
        {variable.key}
      </span>
      <span className="min-w-0 flex-1 truncate text-xs text-zinc-500 dark:text-zinc-400">
        {variable.value}
      </span>
      <button
        type="button"
        aria-label={"Quitar " + variable.key}
        className="invisible rounded px-1 text-zinc-400 hover:text-red-500 group-hover:visible"
        onClick={(e) => {
          e.stopPropagation();
          removeVar(profile, variable.key);
        }}
      >
        ×
      </button>
    </div>
  );
}

export function EnvironmentsPanel({ onClose }: { onClose(): void }) {
  const profiles = useEnvironmentStore((s) => s.profiles);
  const activeProfile = useEnvironmentStore((s) => s.activeProfile);
  const store = useEnvironmentStore.getState;

  const [newOpen, setNewOpen] = useState(false);
  const [newName, setNewName] = useState("");
  const [addOpen, setAddOpen] = useState(false);
  const [addKey, setAddKey] = useState("");
  const [addValue, setAddValue] = useState("");
  const [search, setSearch] = useState("");
  const [renameTarget, setRenameTarget] = useState<string | null>(null);
  const [renameText, setRenameText] = useState("");

  const vars = profiles.find((p) => p.name === activeProfile)?.vars ?? [];
  const needle = search.toLowerCase();
  const shown =
    vars.length >= SEARCH_FROM && needle
      ? vars.filter(
          (v) => v.key.toLowerCase().includes(needle) || v.value.toLowerCase().includes(needle),
        )
      : vars;

  const createProfile = () => {
    const name = newName.trim();
    if (!name) return;
    // A name in use is dropped without a message; the row closes either way.
    if (store().addProfile(name)) store().setActiveProfile(name);
    setNewName("");
    setNewOpen(false);
  };

  const addVariable = () => {
    const key = addKey.trim();
    if (!key) return;
    store().upsertVar(activeProfile, key, addValue.trim());
    setAddKey("");
    setAddValue("");
    setAddOpen(false);
  };

  const rename = (fromEnter: boolean) => {
    const name = renameText.trim();
    if (!name) {
      if (!fromEnter) setRenameTarget(null);
      return;
    }
    store().renameProfile(renameTarget ?? activeProfile, name);
    setRenameTarget(null);
  };

  const removeActive = () => {
    if (window.confirm("¿Eliminar entorno " + '"' + activeProfile + '"' + "?")) {
      store().removeProfile(activeProfile);
    }
  };

  return (
    <aside className="flex h-full w-80 flex-col border-l border-zinc-200 bg-white text-zinc-800 shadow-xl dark:border-zinc-800 dark:bg-zinc-950 dark:text-zinc-100">
      <header className="flex items-center justify-between border-b border-zinc-200 px-4 py-3 dark:border-zinc-800">
        <h2 className="text-sm font-semibold">Entornos</h2>
        <CloseButton className={smallButton} onClose={onClose}>
          ×
        </CloseButton>
      </header>

      <div className="flex flex-1 flex-col gap-4 overflow-y-auto p-4">
        <section className="flex flex-col gap-2">
          <h3 className={sectionTitle}>Entorno activo</h3>
          <div className="flex flex-wrap gap-1.5">
            {profiles.map((p, i) => (
              <button
                type="button"
                key={i + ":" + p.name}
                aria-pressed={p.name === activeProfile}
                className={
                  "rounded-full border px-3 py-1 text-xs font-medium " +
                  (p.name === activeProfile
                    ? "border-emerald-500 bg-emerald-500 text-white"
                    : "border-zinc-200 text-zinc-600 hover:border-emerald-400 dark:border-zinc-700 dark:text-zinc-300")
                }
                onClick={() => store().setActiveProfile(p.name)}
              >
                {p.name}
              </button>
            ))}
            <button
              type="button"
              className={smallButton}
              onClick={() => {
                setNewName("");
                setNewOpen(true);
              }}
            >
              + Nuevo
            </button>
          </div>

          {newOpen && (
            <div className="flex items-center gap-1">
              <input
                autoFocus
                className={input}
                placeholder="Nombre del entorno"
                value={newName}
                onChange={(e) => setNewName(e.target.value)}
                onKeyDown={onEnter(createProfile, () => setNewOpen(false))}
              />
              <button type="button" className={primaryButton} onClick={createProfile}>
                Crear
              </button>
              <button type="button" className={smallButton} onClick={() => setNewOpen(false)}>
                X
              </button>
            </div>
          )}

          {profiles.length > 1 && profiles.some((p) => p.name === activeProfile) && (
            <div className="flex gap-1">
              <button
                type="button"
                className={smallButton}
                onClick={() => setRenameTarget(activeProfile)}
              >
                Renombrar
              </button>
              <button type="button" className={dangerButton} onClick={removeActive}>
                Eliminar entorno
              </button>
            </div>
          )}

          {renameTarget !== null && (
            <div className="flex items-center gap-1">
              <input
                autoFocus
                className={input}
                placeholder="Nuevo nombre"
                value={renameText}
                onChange={(e) => setRenameText(e.target.value)}
                onKeyDown={onEnter(
                  () => rename(true),
                  () => setRenameTarget(null),
                )}
              />
              <button type="button" className={primaryButton} onClick={() => rename(false)}>
                Ok
              </button>
            </div>
          )}
        </section>

        <section className="flex flex-col gap-2">
          <div className="flex items-center justify-between">
            <h3 className={sectionTitle}>Variables</h3>
            <button type="button" className={smallButton} onClick={() => setAddOpen(true)}>
              + Agregar
            </button>
          </div>

          {addOpen && (
            <div className="flex flex-col gap-1.5 rounded-md border border-zinc-200 p-2 dark:border-zinc-800">
              <input
                autoFocus
                className={input}
                placeholder="Nombre"
                value={addKey}
                onChange={(e) => setAddKey(e.target.value)}
                onKeyDown={onEnter(addVariable)}
              />
              <input
                className={input}
                placeholder="Valor"
                value={addValue}
                onChange={(e) => setAddValue(e.target.value)}
                onKeyDown={onEnter(addVariable)}
              />
              <div className="flex justify-end gap-1">
                <button type="button" className={smallButton} onClick={() => setAddOpen(false)}>
                  Cancelar
                </button>
                <button type="button" className={primaryButton} onClick={addVariable}>
                  Agregar
                </button>
              </div>
            </div>
          )}

          {vars.length >= SEARCH_FROM && (
            <input
              className={input}
              placeholder="Buscar variable..."
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
          )}

          {vars.length === 0 && !addOpen ? (
            <p className="text-xs text-zinc-400 dark:text-zinc-500">
              Sin variables en este entorno
            </p>
          ) : (
            <div className="flex flex-col">
              {shown.map((v, i) => (
                <EnvVarRow
                  key={activeProfile + ":" + i + ":" + v.key}
                  variable={v}
                  profile={activeProfile}
                />
              ))}
            </div>
          )}

          {vars.length > 0 && (
            <div className="rounded-md bg-zinc-50 p-2 text-xs text-zinc-500 dark:bg-zinc-900 dark:text-zinc-400">
              <div className="mb-0.5 font-semibold">Uso en nodos</div>
              Usá{" "}
              <code className="font-mono text-emerald-700 dark:text-emerald-400">
                {"{{nombreVariable}}"}
              </code>{" "}
              en URL, headers, body o params.
            </div>
          )}
        </section>
      </div>
    </aside>
  );
}
