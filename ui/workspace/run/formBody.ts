// Form bodies: the form editor keeps its pairs as JSON text in the node; what
// goes out is their application/x-www-form-urlencoded serialisation.
import { isHeaderPair, type HeaderPair } from "../records";

/** The pairs a form body holds, or null when the body is not such a list. */
export function readFormPairs(body: string): HeaderPair[] | null {
  let value: unknown;
  try {
    value = JSON.parse(body);
  } catch {
    return null;
  }
  if (!Array.isArray(value)) return null;
  return value.every(isHeaderPair) ? value : null;
}

/** The serialisation of the pairs, each key and value expanded first; pairs with an empty key are left out. */
export function serialiseForm(pairs: HeaderPair[], expand: (text: string) => string): string {
  return new URLSearchParams(
    pairs.filter((p) => p.key !== "").map((p) => [expand(p.key), expand(p.value)]),
  ).toString();
}
