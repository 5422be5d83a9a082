// The panel's edit mode: whether it is on and the values being typed, held
// together. It ends when they are saved, on "Cancelar", and when another API
// is shown.
import { useEffect, useRef, useState } from "react";
import { updateMockApi } from "../../mockApiStore";
import type { MockApi } from "../../mockApis";
import { withEdits } from "../../operations";
import { useApiForm } from "../useApiForm";

export type ApiEditing = ReturnType<typeof useApiEditing>;

export function useApiEditing(api: MockApi | null) {
  const [on, setOn] = useState(false);
  const form = useApiForm({ name: "", path: "", port: "", methods: [] });

  const shownId = api?.id ?? null;
  const lastShown = useRef(shownId);
  useEffect(() => {
    if (lastShown.current === shownId) return;
    lastShown.current = shownId;
    setOn(false);
  }, [shownId]);

  return {
    on,
    form,
    start() {
      if (!api) return;
      form.fill({
        name: api.name,
        path: api.path,
        port: String(api.port),
        methods: [...api.methods],
      });
      setOn(true);
    },
    end: () => setOn(false),
    /** The new API dialog's checks and words; edit mode stays until they pass. */
    save() {
      if (!api || !form.check()) return;
      const edited = withEdits(api, form.values);
      if (!edited) return;
      updateMockApi(api.id, () => edited);
      setOn(false);
    },
  };
}
