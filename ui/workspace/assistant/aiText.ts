// The call to the chosen AI service and the cleaning of its answer. The page
// calls the services directly with the user's key; their base addresses are
// installation settings, so tests and other installations can point elsewhere.
import { getInstallationSettings } from "../../shell/settings";
import { useAiSettingsStore, type AiService } from "./aiSettingsStore";

export const AI_CALL_LIMIT_MS = 30_000;

export const AI_TIMED_OUT = "Tiempo de espera agotado";
export const AI_UNREACHABLE = "No se pudo conectar con el servicio de IA";

// The webviews' words for a request that never reached the service.
const NETWORK_FAILURE = /Load failed|Failed to fetch|NetworkError/;

/** An error's own text, without the "Error: " that String() puts before it. */
export function errorMessage(error: unknown): string {
  const message = typeof error === "object" && error !== null ? (error as Error).message : null;
  return typeof message === "string" ? message : String(error);
}

/** A failure of the request itself in the user's words; other errors as they are. */
function transportError(error: unknown, signal: AbortSignal): unknown {
  const name = typeof error === "object" && error !== null ? (error as Error).name : "";
  if (signal.aborted || name === "AbortError" || name === "TimeoutError") {
    return new Error(AI_TIMED_OUT, { cause: error });
  }
  if (name === "TypeError" || NETWORK_FAILURE.test(errorMessage(error))) {
    return new Error(AI_UNREACHABLE, { cause: error });
  }
  return error;
}

export type AiCallOptions = {
  /** How long the whole call may take; the service's own limit is 30 s. */
  limitMs?: number;
};

/** The first `n` characters of a text, never splitting one in two. */
export function firstChars(text: string, n: number): string {
  return Array.from(text).slice(0, n).join("");
}

const base = (address: string) => address.replace(/\/+$/, "");

type Service = {
  name: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
  read(answer: unknown): unknown;
};

function service(provider: AiService, apiKey: string, prompt: string): Service | null {
  if (apiKey === "") return null;
  const settings = getInstallationSettings();
  if (provider === "gemini") {
    return {
      name: "Gemini",
      url: base(settings.geminiApiBase) + "/v1beta/models/gemini-2.0-flash:generateContent",
      headers: { "Content-Type": "application/json", "X-Goog-Api-Key": apiKey },
      body: { contents: [{ parts: [{ text: prompt }] }] },
      read: (a) => (a as GeminiAnswer)?.candidates?.[0]?.content?.parts?.[0]?.text,
    };
  }
  return {
    name: "OpenAI",
    url: base(settings.openaiApiBase) + "/v1/chat/completions",
    headers: { "Content-Type": "application/json", Authorization: "Bearer " + apiKey },
    body: { model: "gpt-4o-mini", messages: [{ role: "user", content: prompt }] },
    read: (a) => (a as OpenAiAnswer)?.choices?.[0]?.message?.content,
  };
}

type GeminiAnswer = { candidates?: { content?: { parts?: { text?: unknown }[] } }[] } | null;
type OpenAiAnswer = { choices?: { message?: { content?: unknown } }[] } | null;

/**
 * The chosen service's answer to `prompt`; empty, without any request, when
 * the provider is "local" or that service has no key. Fails with the
 * service's status, with a note when the answer is not JSON, with
 * AI_UNREACHABLE when the network fails, or AI_TIMED_OUT when the limit
 * passes; the webview's own error for those two goes to the console.
 */
export async function callAiText(prompt: string, options: AiCallOptions = {}): Promise<string> {
  // One reading of the store, so the key always belongs to the service it goes to.
  const { provider, keys } = useAiSettingsStore.getState();
  const target = provider === "local" ? null : service(provider, keys[provider], prompt);
  if (!target) return "";
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), options.limitMs ?? AI_CALL_LIMIT_MS);
  try {
    let response: Response;
    let text: string;
    try {
      response = await fetch(target.url, {
        method: "POST",
        headers: target.headers,
        body: JSON.stringify(target.body),
        signal: controller.signal,
      });
      text = await response.text();
    } catch (error) {
      const shown = transportError(error, controller.signal);
      if (shown !== error) console.error("[varqo] " + target.name + " call failed:", error);
      throw shown;
    }
    if (!response.ok) {
      throw new Error(target.name + " error " + response.status + ": " + firstChars(text, 200));
    }
    let answer: unknown;
    try {
      answer = JSON.parse(text);
    } catch {
      throw new Error(
        target.name +
          " devolvió HTML. Revisá tu API key o probá con Local: " +
          firstChars(text, 200),
      );
    }
    const content = target.read(answer);
    return typeof content === "string" ? content : "";
  } finally {
    clearTimeout(timer);
  }
}

/** The JSON part of an answer: code fences removed, then the outermost braces when there are any. */
export function extractJson(text: string): string {
  const cleaned = text
    .replace(/```(?:json)?\s*/gi, "")
    .replace(/\s*```/g, "")
    .trim();
  const open = cleaned.indexOf("{");
  const close = cleaned.lastIndexOf("}");
  return open >= 0 && close > open ? cleaned.slice(open, close + 1) : cleaned;
}
