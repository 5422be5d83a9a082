// An endpoint's details: its method and path, summary and description, its
// real address, parameters, headers and body, and how it will stand on the
// canvas.
import type { DiscoveredEndpoint } from "../../discoveredEndpoint";
import { splitParameters } from "../importState";
import { Badge, MethodBadge, methodLook } from "../look";
import { ParamList, Part } from "./DetailPart";

export function EndpointDetail({
  endpoint,
  url,
  isChosen,
}: {
  endpoint: DiscoveredEndpoint;
  /** Its full address in its own repository. */
  url: string;
  /** Whether the buttons below hand it over. */
  isChosen: boolean;
}) {
  const { route, query } = splitParameters(endpoint);
  return (
    <div className="min-h-0 flex-1 space-y-5 overflow-y-auto p-6">
      <div>
        <div className="flex items-center gap-2">
          <MethodBadge method={endpoint.method} />
          <span className="break-all font-mono text-sm font-semibold">{endpoint.path}</span>
        </div>
        {endpoint.summary && <p className="mt-2 text-sm">{endpoint.summary}</p>}
        {endpoint.description !== undefined && (
          <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">{endpoint.description}</p>
        )}
      </div>

      <Part title="URL real">
        <code className="block break-all rounded-md bg-zinc-100 px-3 py-2 font-mono text-xs dark:bg-zinc-900">
          {url}
        </code>
      </Part>

      {route.length > 0 && <ParamList title="Parámetros de ruta" rows={route} />}
      {query.length > 0 && <ParamList title="Parámetros de consulta" rows={query} />}

      {endpoint.headers && endpoint.headers.length > 0 && (
        <Part title={"Headers (" + endpoint.headers.length + ")"}>
          <ul className="space-y-1 font-mono text-xs">
            {endpoint.headers.map((h, i) => (
              <li key={h.name + i}>{h.name + ": " + (h.value || "—")}</li>
            ))}
          </ul>
        </Part>
      )}

      {endpoint.body !== undefined && (
        <Part
          title="Cuerpo de la petición"
          extra={endpoint.contentType && <Badge tone="grey">{endpoint.contentType}</Badge>}
        >
          <pre className="max-h-64 overflow-auto rounded-md bg-zinc-100 p-3 font-mono text-[11px] dark:bg-zinc-900">
            {endpoint.body}
          </pre>
        </Part>
      )}

      <Part title="Vista previa en diagrama">
        <div className="rounded-lg border border-zinc-200 p-3 dark:border-zinc-800">
          <div className="flex items-center gap-2">
            <MethodBadge method={endpoint.method} />
            <span className="break-all font-mono text-xs">{url}</span>
          </div>
          <p className="mt-2 text-xs text-zinc-500 dark:text-zinc-400">
            → Nodo URL con la URL completa
          </p>
          <p className="text-xs text-zinc-500 dark:text-zinc-400">
            {"→ Nodo Method con método " + endpoint.method}
          </p>
          <div aria-hidden="true" className="mt-3 flex items-center gap-2 text-[11px]">
            <span className="rounded border border-zinc-300 px-2 py-1 font-semibold dark:border-zinc-700">
              URL
            </span>
            <span className="h-px w-6 bg-zinc-400" />
            <span className="text-zinc-400">→</span>
            <span className="inline-flex items-center gap-1.5 rounded border border-zinc-300 px-2 py-1 font-semibold dark:border-zinc-700">
              <span className={"h-2 w-2 rounded-full " + methodLook(endpoint.method).dot} />
              {endpoint.method}
            </span>
          </div>
        </div>
      </Part>

      <p className="text-xs text-zinc-500 dark:text-zinc-400">
        {isChosen
          ? "Este endpoint será incluido al llevar a diagrama"
          : "Hacé clic en el endpoint en la barra lateral para seleccionarlo"}
      </p>
    </div>
  );
}
