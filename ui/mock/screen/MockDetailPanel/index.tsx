// The API of the active tab: its head (or its edit form), its actions, and
// per method what it does, its answer and headers, plus its records and
// latency (one file per section beside this one).
import { routeOf } from "../../../shell/paths";
import { PairEditor } from "../../../workspace/pairs/PairEditor";
import { headersFor, withMethodHeaders } from "../../operations";
import { Section } from "../look";
import { ActionBar } from "./ActionBar";
import { ApiHeader } from "./ApiHeader";
import { BehaviourSection } from "./BehaviourSection";
import { EditHeader } from "./EditHeader";
import { ResponseSection } from "./ResponseSection";
import type { MockDetailPanelProps } from "./types";

export type { MockDetailActions, MockDetailPanelProps } from "./types";

export function MockDetailPanel(props: MockDetailPanelProps) {
  const { api, activeMethod: m, editing, actions } = props;
  const section = { api, method: m, onChange: actions.change };
  return (
    <div className="flex flex-col gap-4 p-5">
      {editing.on ? (
        <EditHeader form={editing.form} />
      ) : (
        <ApiHeader
          api={api}
          activeMethod={m}
          onSetActiveMethod={props.onSetActiveMethod}
          collections={props.collections}
          serverNotice={props.serverNotice}
          onDuplicate={actions.duplicate}
          onChange={actions.change}
        />
      )}
      <div className="flex flex-wrap items-center gap-2">
        <ActionBar api={api} editing={editing} actions={actions} busy={props.busy} />
      </div>

      <Section title="Endpoint">
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-xs">
          <dt className="text-zinc-500 dark:text-zinc-400">Puerto</dt>
          <dd className="font-mono text-zinc-800 dark:text-zinc-100">{api.port}</dd>
          <dt className="text-zinc-500 dark:text-zinc-400">Ruta</dt>
          <dd className="break-all font-mono text-zinc-800 dark:text-zinc-100">
            {routeOf(api.path)}
          </dd>
        </dl>
      </Section>

      <BehaviourSection {...section} />

      <ResponseSection {...section} />

      <Section title={"Response Headers — " + m}>
        <PairEditor
          pairs={headersFor(api, m)}
          onChange={(list) => actions.change((a) => withMethodHeaders(a, m, list))}
          keyLabel="Header"
          valueLabel="Value"
        />
      </Section>

      <Section title="Latencia">
        <div className="flex items-center gap-3">
          <input
            type="range"
            aria-label="Latencia"
            min={0}
            max={5000}
            step={100}
            value={api.delayMs}
            onChange={(e) => actions.change((a) => ({ ...a, delayMs: Number(e.target.value) }))}
            className="flex-1 accent-emerald-600"
          />
          <span className="w-16 text-right font-mono text-xs text-zinc-700 dark:text-zinc-200">
            {api.delayMs}ms
          </span>
        </div>
        <p className="mt-1 text-[11px] text-zinc-500 dark:text-zinc-400">
          Simula latencia de red antes de responder
        </p>
      </Section>
    </div>
  );
}
