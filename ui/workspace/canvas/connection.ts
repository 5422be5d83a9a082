// Which connections the canvas accepts: URL → request and request → request.
import type { Connection, Edge } from "@xyflow/react";

export function isValidFlowConnection(
  connection: Connection | Edge,
  types: ReadonlyMap<string, string | undefined>,
): boolean {
  const source = connection.source ? types.get(connection.source) : undefined;
  const target = connection.target ? types.get(connection.target) : undefined;
  return target === "method" && (source === "url" || source === "method");
}
