// The row of buttons under the panel's head: save or cancel in edit mode;
// else start or stop, edit, inspect, history, try on the canvas, and
// duplicate, export and delete.
import type { MouseEvent, ReactNode } from "react";
import { CopyIcon, DownloadIcon, PlayIcon, StopIcon, TrashIcon } from "../../../shell/icons";
import type { MockApi } from "../../mockApis";
import { iconButton, primaryButton, secondaryButton } from "../look";
import type { MockDetailActions } from "./types";
import type { ApiEditing } from "./useApiEditing";

/**
 * "Iniciar" and "Detener" share a place: the second click of a double click
 * on one can land on the other once the start or stop has answered. Only the
 * first click of a run counts.
 */
const firstClick = (action: () => void) => (event: MouseEvent) => {
  if (event.detail <= 1) action();
};

function IconAction({
  title,
  danger = false,
  onClick,
  children,
}: {
  title: string;
  danger?: boolean;
  onClick(): void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      className={iconButton + (danger ? " hover:!text-red-500" : "")}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function ActionBar({
  api,
  editing,
  actions,
  busy,
}: {
  api: MockApi;
  editing: ApiEditing;
  actions: MockDetailActions;
  busy?: { starting?: boolean; inspecting?: boolean };
}) {
  if (editing.on) {
    return (
      <>
        <button type="button" className={primaryButton} onClick={editing.save}>
          Guardar
        </button>
        <button type="button" className={secondaryButton} onClick={editing.end}>
          Cancelar
        </button>
      </>
    );
  }
  const running = api.running;
  return (
    <>
      {running ? (
        <button type="button" className={secondaryButton} onClick={firstClick(actions.stop)}>
          <StopIcon size={11} className="text-red-500" />
          Detener
        </button>
      ) : (
        <button
          type="button"
          className={primaryButton + " !bg-emerald-600 !text-white hover:!bg-emerald-500"}
          disabled={busy?.starting}
          onClick={firstClick(actions.start)}
        >
          <PlayIcon size={11} />
          Iniciar
        </button>
      )}
      {!running && (
        <button type="button" className={secondaryButton} onClick={editing.start}>
          Editar
        </button>
      )}
      {running && (
        <>
          <button
            type="button"
            className={secondaryButton}
            disabled={busy?.inspecting}
            onClick={actions.inspect}
          >
            {busy?.inspecting ? "..." : "Inspeccionar"}
          </button>
          <button type="button" className={secondaryButton} onClick={actions.history}>
            Historial
          </button>
          {actions.testInCanvas && (
            <button
              type="button"
              className={secondaryButton}
              onClick={() => actions.testInCanvas?.(api)}
            >
              Probar
            </button>
          )}
        </>
      )}
      <span className="flex-1" />
      <IconAction title="Duplicar" onClick={actions.duplicate}>
        <CopyIcon size={14} />
      </IconAction>
      <IconAction title="Exportar" onClick={actions.exportApi}>
        <DownloadIcon size={14} />
      </IconAction>
      <IconAction title="Eliminar" danger onClick={actions.confirmDelete}>
        <TrashIcon size={14} />
      </IconAction>
    </>
  );
}
