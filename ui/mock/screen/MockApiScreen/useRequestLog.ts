// A running API's inspector (its last request) and history, asked of its
// server and shown in a dialog.
import { useState, type RefObject } from "react";
import type { RequestLogEntry } from "../../bridge";
import type { MockApi } from "../../mockApis";
import type { ShownRequest } from "../Dialogs";

async function fetchLog<T>(api: MockApi, route: string): Promise<{ ok: boolean; value?: T }> {
  const answer = await fetch("http://127.0.0.1:" + api.port + "/" + route);
  if (!answer.ok) return { ok: false };
  return { ok: true, value: (await answer.json()) as T };
}

export function useRequestLog(mounted: RefObject<boolean>) {
  const [shownRequest, setShownRequest] = useState<ShownRequest | null>(null);
  const [inspectLoading, setInspectLoading] = useState(false);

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

  return {
    shownRequest,
    closeRequest: () => setShownRequest(null),
    inspectLoading,
    inspect,
    history,
  };
}
