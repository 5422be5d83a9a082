// The head of the panel: the API's name, state and address, its group, and
// a tab per method when it serves more than one.
import { CopyIcon } from "../../../shell/icons";
import { methodLook } from "../../../shell/methodLook";
import { localAddress } from "../../../shell/paths";
import type { MockApi } from "../../mockApis";
import { withCollection } from "../../operations";
import { iconButton, input } from "../look";
import { copyText } from "./copyText";
import type { MockDetailPanelProps } from "./types";

type ApiHeaderProps = Pick<
  MockDetailPanelProps,
  "activeMethod" | "onSetActiveMethod" | "collections" | "serverNotice"
> & {
  api: MockApi;
  onDuplicate(): void;
  onChange(edit: (api: MockApi) => MockApi): void;
};

export function ApiHeader({ api, activeMethod: m, ...props }: ApiHeaderProps) {
  const running = api.running;
  const address = localAddress(api);
  return (
    <div>
      <div className="flex items-center gap-2">
        <h2 className="truncate text-base font-semibold text-zinc-900 dark:text-zinc-100">
          {api.name}
        </h2>
        <button
          type="button"
          title="Duplicar"
          aria-label="Duplicar API"
          onClick={props.onDuplicate}
          className={iconButton + (api.pinned ? " !text-amber-500 dark:!text-amber-400" : "")}
        >
          <CopyIcon size={13} fill={api.pinned ? "currentColor" : "none"} />
        </button>
        <span
          className={
            "rounded-full px-2 py-0.5 text-[10px] font-semibold " +
            (running
              ? "bg-emerald-50 text-emerald-600 dark:bg-emerald-950 dark:text-emerald-400"
              : "bg-zinc-100 text-zinc-500 dark:bg-zinc-800 dark:text-zinc-400")
          }
        >
          {running ? "Activo" : "Detenido"}
        </span>
      </div>
      {props.serverNotice && (
        <p role="status" className="mt-1 text-[11px] text-emerald-700 dark:text-emerald-400">
          {props.serverNotice}
        </p>
      )}
      <div className="mt-1 flex items-center gap-1">
        <code className="truncate font-mono text-xs text-zinc-500 dark:text-zinc-400">
          {address}
        </code>
        <button
          type="button"
          title="Copiar dirección"
          aria-label="Copiar dirección"
          className={iconButton}
          onClick={() => copyText(address)}
        >
          <CopyIcon size={12} />
        </button>
      </div>
      <input
        aria-label="Colección"
        placeholder="Colección"
        list="collection-list"
        className={input + " mt-2 max-w-[220px]"}
        value={api.collection ?? ""}
        onChange={(e) => props.onChange((a) => withCollection(a, e.target.value))}
      />
      <datalist id="collection-list">
        {props.collections.map((c) => (
          <option key={c} value={c} />
        ))}
      </datalist>
      {api.methods.length > 1 && (
        <div
          className="mt-3 flex gap-1 border-b border-zinc-200 dark:border-zinc-800"
          role="tablist"
        >
          {api.methods.map((method, i) => (
            <button
              key={i}
              type="button"
              role="tab"
              aria-selected={method === m}
              onClick={() => props.onSetActiveMethod(method)}
              className={
                "-mb-px border-b-2 px-2.5 py-1.5 font-mono text-[11px] font-semibold " +
                (method === m
                  ? "border-current"
                  : "border-transparent text-zinc-400 hover:text-zinc-700 dark:hover:text-zinc-200")
              }
              style={method === m ? { color: methodLook(method).dot } : undefined}
            >
              {method}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
