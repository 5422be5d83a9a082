// "Guardar" and "Cargar": the whole canvas to a file and back. Saving also
// refreshes the group history; loading takes the undo snapshot first, so a
// load can be undone like any other change.
import { useCallback, useRef, type ChangeEvent } from "react";
import { downloadText } from "../../shell/download";
import {
  applyFlowFile,
  FLOW_LOAD_ERROR,
  FLOW_MEDIA_TYPE,
  FLOW_NOT_A_FLOW,
  flowFileName,
  MAX_FLOW_FILE_BYTES,
  readFlowFile,
  serializeFlow,
} from "../history/flowFile";
import { refreshGroupHistory } from "../history/groupHistory";
import { copyFailureReason } from "../undo/undoStore";
import { useStorageNotice } from "./StorageNotice";
import type { CanvasEdits } from "./useCanvasEdits";

/**
 * The file's text, or null when it is too large or cannot be read. At most
 * one byte past the limit is read, whatever size the file claims.
 */
async function readFlowText(file: File): Promise<string | null> {
  try {
    const bytes = await file.slice(0, MAX_FLOW_FILE_BYTES + 1).arrayBuffer();
    return bytes.byteLength > MAX_FLOW_FILE_BYTES ? null : new TextDecoder().decode(bytes);
  } catch {
    return null;
  }
}

export const SAVE_FAILURE = "No se pudo guardar el flujo: ";

export function useFlowFiles(
  canvas: Pick<CanvasEdits, "current" | "snapshot" | "setCanvas">,
  /** Called after a file replaced the canvas. */
  onLoaded: () => void,
) {
  const { current, snapshot, setCanvas } = canvas;
  const inputRef = useRef<HTMLInputElement>(null);

  const saveFlow = useCallback(() => {
    const flow = current();
    try {
      // A full store costs the history refresh, never the file.
      useStorageNotice.getState().report("history", refreshGroupHistory(flow.nodes, flow.edges));
      downloadText(flowFileName(), serializeFlow(flow), FLOW_MEDIA_TYPE);
    } catch (error) {
      // A canvas that cannot be written out (nested too deep to copy).
      window.alert(SAVE_FAILURE + copyFailureReason(error));
    }
  }, [current]);

  const loadFlow = useCallback(() => inputRef.current?.click(), []);

  const onFileChosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    // Cleared so that choosing the same file again loads it again.
    input.value = "";
    if (!file) return;
    const text = await readFlowText(file);
    const read = text === null ? ({ kind: "refused" } as const) : readFlowFile(text);
    if (read.kind === "refused") window.alert(FLOW_LOAD_ERROR);
    if (read.kind === "nothing") window.alert(FLOW_NOT_A_FLOW);
    if (read.kind !== "load") return;
    snapshot();
    setCanvas(applyFlowFile(current(), read));
    onLoaded();
  };

  const fileInput = (
    <input
      ref={inputRef}
      type="file"
      accept=".json"
      className="hidden"
      data-testid="flow-file-input"
      onChange={(event) => void onFileChosen(event)}
    />
  );

  return { saveFlow, loadFlow, fileInput };
}
