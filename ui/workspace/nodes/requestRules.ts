// The input rules of the inspectors, apart from their components.
import { isHeaderPair, MAX_REPEAT_COUNT, type HeaderPair } from "../records";

/** The repeat count a typed text stands for: a whole number from 1 to 99. */
export function clampRepeatCount(text: string): number {
  const n = Math.trunc(Number(text.trim()));
  if (!Number.isFinite(n) || n < 1) return 1;
  return Math.min(n, MAX_REPEAT_COUNT);
}

/**
 * The rows the form editor shows for a stored body: a JSON list of pairs as
 * it is (so the last row can be removed), anything else one empty row.
 */
export function formRows(body: string | undefined): HeaderPair[] {
  const empty = [{ key: "", value: "" }];
  if (!body) return empty;
  try {
    const value: unknown = JSON.parse(body);
    if (Array.isArray(value) && value.every(isHeaderPair)) return value;
  } catch {
    // Not JSON: the editor starts over with one empty row.
  }
  return empty;
}

/** What the form editor stores: the compact JSON of all rows, empty ones included. */
export function formBody(rows: HeaderPair[]): string {
  return JSON.stringify(rows.map(({ key, value }) => ({ key, value })));
}

/** Shown while a JSON body is absent; stored only once the user edits it. */
export const JSON_BODY_TEMPLATE = "{\n  \n}";
