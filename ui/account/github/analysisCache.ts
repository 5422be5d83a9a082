// Analyses kept in local storage for five minutes, so that adding the same
// repository again does not send the whole scan again.
import { repoCacheKey } from "./repoAddress";
import type { AnalysisResult } from "./types";

export const CACHE_LIFETIME_MS = 300_000;

type Entry = { result: AnalysisResult; timestamp: number };

function readEntry(key: string): Entry | null {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(key) ?? "null");
    if (!value || typeof value !== "object") return null;
    const { result, timestamp } = value as Partial<Entry>;
    if (!result || typeof result !== "object" || !Array.isArray(result.endpoints)) return null;
    if (typeof timestamp !== "number") return null;
    return { result, timestamp };
  } catch {
    return null;
  }
}

/** The cached result with `cached` set, or null; an expired entry is removed. */
export function readAnalysisCache(address: string, now = Date.now()): AnalysisResult | null {
  const key = repoCacheKey(address);
  const entry = readEntry(key);
  if (!entry) return null;
  if (now - entry.timestamp > CACHE_LIFETIME_MS) {
    clearAnalysisCache(address);
    return null;
  }
  return { ...entry.result, cached: true };
}

export function writeAnalysisCache(address: string, result: AnalysisResult, now = Date.now()) {
  const { cached: _, ...stored } = result;
  try {
    localStorage.setItem(repoCacheKey(address), JSON.stringify({ result: stored, timestamp: now }));
  } catch {
    // A full store only costs the next analysis its shortcut.
  }
}

export function clearAnalysisCache(address: string) {
  try {
    localStorage.removeItem(repoCacheKey(address));
  } catch {
    // Nothing to do: an entry that cannot be removed cannot be read either.
  }
}
