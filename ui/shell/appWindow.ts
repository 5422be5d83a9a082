// The main window as the page sees it: its close request, close and destroy.
// These go through the shell's window commands, which only window "main" at
// the application's own origin may call.
import { invoke } from "./ipc";
import { finishBeforeLeaving } from "./leaving";

export interface CloseRequestedEvent {
  /** Keeps the window open. */
  preventDefault(): void;
}

type CloseHandler = (event: CloseRequestedEvent) => void | Promise<void>;

declare global {
  interface Window {
    /** Called by the shell when the user asks to close window "main". */
    __VARQO_ON_CLOSE_REQUESTED__?: () => void;
  }
}

/**
 * Registers a close-request handler. While one is registered, the shell leaves
 * the decision to the page: unless the handler calls preventDefault, the
 * window is destroyed once the handler has finished. Answers the function
 * that removes the handler.
 */
export async function onCloseRequested(handler: CloseHandler): Promise<() => void> {
  await invoke("plugin:event|listen", { event: "close-requested" });
  window.__VARQO_ON_CLOSE_REQUESTED__ = () => {
    // Whatever the handler decides, pending writes go now.
    finishBeforeLeaving();
    let prevented = false;
    const event = { preventDefault: () => void (prevented = true) };
    void Promise.resolve(handler(event)).then(() => {
      if (!prevented) void destroyWindow();
    });
  };
  return () => {
    window.__VARQO_ON_CLOSE_REQUESTED__ = undefined;
    void invoke("plugin:event|unlisten", { event: "close-requested" });
  };
}

/** Asks the shell to close the window (the close request is raised again). */
export function closeWindow(): Promise<void> {
  finishBeforeLeaving();
  return invoke("plugin:window|close");
}

/** Destroys the window at once, without a close request. */
export function destroyWindow(): Promise<void> {
  finishBeforeLeaving();
  return invoke("plugin:window|destroy");
}
