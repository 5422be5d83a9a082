// The dialogs over the screen: a new API, the questions before a copy and a
// delete, a request from the inspector or the history, and the imports.
import { CreateMockDialog } from "../CreateMockDialog";
import { ConfirmDialog, ImportDialog, RequestDialog } from "../Dialogs";
import type { MockApiScreenState } from "./useMockApiScreen";

export function ScreenDialogs({ screen: s }: { screen: MockApiScreenState }) {
  const c = s.changes;
  const { duplicateTarget, deleteTarget } = c;
  const { imports, setImport, runImport } = s.imports;
  return (
    <>
      {c.createOpen && (
        <CreateMockDialog onClose={() => c.setCreateOpen(false)} onCreate={c.create} />
      )}
      {duplicateTarget && (
        <ConfirmDialog
          title="Duplicar API"
          question={'¿Crear una copia de "' + duplicateTarget.name + '"?'}
          confirm="Duplicar"
          onConfirm={() => c.duplicate(duplicateTarget)}
          onClose={() => c.setDuplicateTarget(null)}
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
          onConfirm={() => c.remove(deleteTarget)}
          onClose={() => c.setDeleteTarget(null)}
        />
      )}
      {s.requests.shownRequest && (
        <RequestDialog request={s.requests.shownRequest} onClose={s.requests.closeRequest} />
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
    </>
  );
}
