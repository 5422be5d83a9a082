// The page's only road to the native side: command calls through the bridge
// that the shell injects into the application's own page.

declare global {
  interface Window {
    __VARQO_IPC__?: {
      invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
    };
  }
}

export const DEFAULT_INVOKE_LIMIT_MS = 4000;

/** Calls a command through the bridge; rejects with the command's rejection value. */
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = window.__VARQO_IPC__;
  if (!bridge) return Promise.reject("Command " + name + " not allowed by ACL");
  return bridge.invoke(name, args) as Promise<T>;
}

/**
 * Races the command against a timer. The timer is deliberately not cleared:
 * once the answer has settled the race, its rejection has no effect. The
 * native work goes on either way.
 */
export function invokeWithTimeout<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
  limit: number = DEFAULT_INVOKE_LIMIT_MS,
): Promise<T> {
  const timer = new Promise<never>((_, reject) => {
    setTimeout(() => reject(new Error("invoke timeout: " + name)), limit);
  });
  return Promise.race([invoke<T>(name, args), timer]);
}
