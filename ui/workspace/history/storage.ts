// What the user reads when the group history or the collections could not be
// written; the writes themselves go through the page's never-throwing store.
import { storeFailureReason, type StoreFailure } from "../../shell/storage";

export { storeFailureReason, storeItem, type StoreFailure } from "../../shell/storage";

/** What the user reads when a write of the group history or the collections failed. */
export function storeFailureText(what: "history" | "collections", failure: StoreFailure): string {
  return what === "history"
    ? "No se pudo guardar el historial de grupos: " +
        storeFailureReason(failure) +
        ". Tus cambios siguen en el canvas; elimina grupos del historial para liberar espacio."
    : "No se pudieron guardar las colecciones: " +
        storeFailureReason(failure) +
        ". Siguen disponibles mientras la aplicación esté abierta.";
}
