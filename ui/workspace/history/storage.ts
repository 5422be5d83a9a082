// What the user reads when the group history or the collections could not be
// written; the writes themselves go through the page's never-throwing store.
import { storeFailureReason, type StoreFailure } from "../../shell/storage";

export { storeFailureReason, storeItem, type StoreFailure } from "../../shell/storage";

/**
 * A history write that fell short: the store refused it, or it went through
 * only without the answers kept on the groups named (by title).
 */
export type HistoryWriteFailure = StoreFailure | { answersLeftOut: string[] };

function quoted(titles: string[]): string {
  return titles.map((t) => '"' + t + '"').join(", ");
}

/** What the user reads when a write of the group history or the collections fell short. */
export function storeFailureText(
  what: "history" | "collections",
  failure: HistoryWriteFailure,
): string {
  if (typeof failure === "object") {
    const [one, ...more] = failure.answersLeftOut;
    return more.length === 0
      ? "Las respuestas guardadas del grupo " +
          quoted([one]) +
          " son demasiado grandes para el almacenamiento local: el historial guarda el grupo sin ellas (nodos, URL y conexiones). Vuelven al ejecutar sus peticiones de nuevo."
      : "Las respuestas guardadas de los grupos " +
          quoted(failure.answersLeftOut) +
          " son demasiado grandes para el almacenamiento local: el historial guarda los grupos sin ellas (nodos, URL y conexiones). Vuelven al ejecutar sus peticiones de nuevo.";
  }
  return what === "history"
    ? "No se pudo guardar el historial de grupos: " +
        storeFailureReason(failure) +
        ". Tus cambios siguen en el canvas; elimina grupos del historial para liberar espacio."
    : "No se pudieron guardar las colecciones: " +
        storeFailureReason(failure) +
        ". Siguen disponibles mientras la aplicación esté abierta.";
}
