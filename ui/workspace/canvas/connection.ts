// Which connections the canvas accepts: those whose target kind takes the
// source kind as input (URL → request and request → request).
import type { Connection, Edge } from "@xyflow/react";
import { kindOf, type NodeType } from "../nodes/registry";

export function isValidFlowConnection(
  connection: Connection | Edge,
  types: ReadonlyMap<string, string | undefined>,
): boolean {
  const source = connection.source ? types.get(connection.source) : undefined;
  const target = connection.target ? types.get(connection.target) : undefined;
  const kind = kindOf(target);
  return !!kind && !!source && kind.acceptsFrom.includes(source as NodeType);
}
