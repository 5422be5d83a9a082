// YAML documents (OpenAPI descriptions, for the mock importers and the GitHub
// analysis) read by js-yaml: plain data only (no custom tags, no merge keys),
// dates left as text, a key given twice keeping its later value. Nesting and
// aliases are bounded so that no text can hold the page: the library counts
// both while it reads and stops at the first one past its limit.
import { load } from "js-yaml";

export type YamlMap = { [key: string]: unknown };

/** Levels of nesting accepted, as for the example bodies built from a document. */
export const YAML_MAX_DEPTH = 1_000;
/**
 * Aliases accepted. An alias is the anchored value itself, not a copy, so each
 * costs nothing while reading; the bound keeps what later walks of the tree
 * may meet within reason.
 */
export const YAML_MAX_ALIASES = 10_000;

export const YAML_TOO_DEEP =
  "El documento YAML tiene demasiados niveles de anidamiento (más de 1000)";
export const YAML_TOO_MANY_ALIASES = "El documento YAML tiene demasiados alias (más de 10.000)";

/** An error whose message is meant for the user as it stands. */
export class YamlLimitError extends Error {}

const isMap = (value: unknown): value is YamlMap =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/**
 * The root map of a YAML document; an empty map for an empty text or a root
 * that is not a map. Fails on text that is not YAML (the library's error) and
 * past the limits (a `YamlLimitError` with a Spanish message).
 */
export function parseMiniYaml(text: string): YamlMap {
  if (text.trim() === "") return {};
  let value: unknown;
  try {
    value = load(text, { json: true, maxDepth: YAML_MAX_DEPTH, maxAliases: YAML_MAX_ALIASES });
  } catch (error) {
    const message = error instanceof Error ? error.message : "";
    if (message.includes("maxDepth")) throw new YamlLimitError(YAML_TOO_DEEP);
    if (message.includes("maxAliases")) throw new YamlLimitError(YAML_TOO_MANY_ALIASES);
    throw error;
  }
  return isMap(value) ? value : {};
}
