// Records that every command shares. A record that crosses the bridge keeps
// the native side's name and its JSON keys as member names; it is declared
// once, in a bridge.ts of the folder that owns the command.

/** One key/value text pair: headers, and the same shape for query parameters, form fields and variables. */
export type HeaderPair = { key: string; value: string };

export function isHeaderPair(value: unknown): value is HeaderPair {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as HeaderPair).key === "string" &&
    typeof (value as HeaderPair).value === "string"
  );
}

/** The failure record of every native command; the page receives it as the rejection value. */
export type CommandError = {
  kind: "network" | "invalid_method" | "server" | "not_found";
  message: string;
};

export function isCommandError(value: unknown): value is CommandError {
  return (
    typeof value === "object" &&
    value !== null &&
    !(value instanceof Error) &&
    typeof (value as CommandError).kind === "string" &&
    typeof (value as CommandError).message === "string"
  );
}

/**
 * A failure as the user reads it: a command's own message, an error's
 * message (never its "Error: " name in front), or the text itself.
 */
export function failureMessage(error: unknown): string {
  if (isCommandError(error)) return error.message;
  if (error instanceof Error) return error.message || error.name;
  return String(error);
}
