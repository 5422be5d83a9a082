// How every dialog the page draws holds the keyboard: the focus goes in when
// it opens and back where it was when it closes, Tab cycles inside it, Escape
// cancels it, Enter takes its default action (the button marked with
// DEFAULT_ACTION) and no key reaches what lies behind it. Dialogs open over
// one another; the one last in the document is on top and is the one that
// listens. Both the React dialogs and the close guard, which is built outside
// React, hold the keyboard through holdDialog.

/** Marks the button that Enter presses. */
export const DEFAULT_ACTION = "data-dialog-default";

type Held = {
  overlay: HTMLElement;
  panel: HTMLElement;
  cancel(): void;
  returnTo: HTMLElement | null;
};

const held = new Set<Held>();
// Which way the last Tab went: focus that leaves the dialog comes back at that end.
let backwards = false;

const CANDIDATES =
  "a[href], area[href], button, input, select, textarea, summary, iframe, [tabindex], " +
  '[contenteditable]:not([contenteditable="false"])';

function shown(el: HTMLElement, within: HTMLElement): boolean {
  if (el.closest("[hidden], [inert]")) return false;
  for (let n: HTMLElement | null = el; n && n !== within.parentElement; n = n.parentElement) {
    // The contents of a closed <details>, all but its summary, take no focus.
    if (n.parentElement instanceof HTMLDetailsElement && !n.parentElement.open)
      if (!(n instanceof HTMLElement && n.tagName === "SUMMARY")) return false;
    const style = getComputedStyle(n);
    if (style.display === "none" || style.visibility === "hidden") return false;
  }
  return true;
}

/** What Tab visits inside `panel`, in order. */
function focusables(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>(CANDIDATES)].filter((el) => {
    if ((el as HTMLButtonElement).disabled) return false;
    if (el instanceof HTMLInputElement && el.type === "hidden") return false;
    if (el.hasAttribute("tabindex") && el.tabIndex < 0) return false;
    return shown(el, panel);
  });
}

const TEXT_INPUTS = new Set(["text", "email", "password", "search", "number", "url", "tel"]);
const isTextField = (el: Element) =>
  el instanceof HTMLTextAreaElement || (el instanceof HTMLInputElement && TEXT_INPUTS.has(el.type));

function defaultButton(panel: HTMLElement): HTMLElement | null {
  const marked = panel.querySelectorAll<HTMLElement>(`[${DEFAULT_ACTION}]`);
  return [...marked].find((button) => !(button as HTMLButtonElement).disabled) ?? null;
}

/** Where the focus goes as a dialog opens: its first text field, else its default button, else what Tab reaches first. */
function firstFocus(panel: HTMLElement): HTMLElement {
  const items = focusables(panel);
  return items.find(isTextField) ?? defaultButton(panel) ?? items[0] ?? panel;
}

const focus = (el: HTMLElement) => el.focus({ preventScroll: false });

function top(): Held | undefined {
  let found: Held | undefined;
  for (const dialog of held) {
    // A dialog on a screen that is hidden for now (the workspace behind the
    // sign-in screen) waits; it listens again when its screen shows.
    if (!dialog.overlay.isConnected || dialog.overlay.closest("[hidden]")) continue;
    if (
      !found ||
      found.overlay.compareDocumentPosition(dialog.overlay) & Node.DOCUMENT_POSITION_FOLLOWING
    )
      found = dialog;
  }
  return found;
}

const inside = (dialog: Held, target: EventTarget | null) =>
  target instanceof Node && dialog.panel.contains(target);

/** Keys that act on the focused element itself rather than on the dialog. */
function takesEnter(el: Element): boolean {
  if (
    el instanceof HTMLButtonElement ||
    el instanceof HTMLAnchorElement ||
    el instanceof HTMLTextAreaElement ||
    el instanceof HTMLSelectElement
  )
    return true;
  if (el instanceof HTMLInputElement)
    return ["button", "submit", "reset", "image", "file", "color"].includes(el.type);
  if ((el as HTMLElement).isContentEditable || el.closest("summary")) return true;
  return /^(button|link|tab|menuitem|option|switch|combobox)$/.test(el.getAttribute("role") ?? "");
}

function trapTab(event: KeyboardEvent, dialog: Held): void {
  backwards = event.shiftKey;
  const items = focusables(dialog.panel);
  const active = document.activeElement as HTMLElement | null;
  if (items.length === 0) {
    event.preventDefault();
    focus(dialog.panel);
    return;
  }
  const at = active ? items.indexOf(active) : -1;
  // Any other place inside (the panel itself, an element Tab skips) is left
  // to the engine; focus that leaves the dialog is brought back (onFocusIn).
  if (at < 0 && active !== dialog.panel) return;
  if (event.shiftKey && at <= 0) {
    event.preventDefault();
    focus(items[items.length - 1]);
  } else if (!event.shiftKey && (at < 0 || at === items.length - 1)) {
    event.preventDefault();
    focus(items[0]);
  }
}

// First of all listeners, before anything behind the dialog hears the key.
function onKeyFirst(event: KeyboardEvent): void {
  const dialog = top();
  if (!dialog) return;
  if (event.type === "keydown" && event.key === "Escape" && !event.isComposing) {
    event.preventDefault();
    event.stopImmediatePropagation();
    dialog.cancel();
    return;
  }
  if (!inside(dialog, event.target)) {
    // The focus was lost behind the dialog (a click on its backdrop): the
    // key does nothing there and the focus goes back in.
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.type === "keydown") focus(firstFocus(dialog.panel));
    return;
  }
  if (event.type === "keydown" && event.key === "Tab" && !event.ctrlKey && !event.altKey)
    trapTab(event, dialog);
}

/**
 * Enter, once the dialog's own controls had it and left it alone, presses
 * the default button. Called as the key leaves the dialog: by the React
 * dialogs from their overlay, else from the root element (onKeyLast).
 */
export function answerKey(event: KeyboardEvent): void {
  const dialog = top();
  if (
    !dialog ||
    !inside(dialog, event.target) ||
    event.type !== "keydown" ||
    event.key !== "Enter" ||
    event.defaultPrevented ||
    event.isComposing ||
    event.ctrlKey ||
    event.altKey ||
    event.metaKey ||
    event.shiftKey ||
    takesEnter(event.target as Element)
  )
    return;
  const button = defaultButton(dialog.panel);
  if (!button) return;
  event.preventDefault();
  button.click();
}

// After everything inside the dialog had the key, before the document and
// the window do: nothing behind the dialog hears it.
function onKeyLast(event: KeyboardEvent): void {
  const dialog = top();
  if (!dialog || !inside(dialog, event.target)) return;
  event.stopPropagation();
  answerKey(event);
}

function onFocusIn(event: FocusEvent): void {
  const dialog = top();
  if (!dialog || inside(dialog, event.target)) return;
  const items = focusables(dialog.panel);
  focus((backwards ? items[items.length - 1] : items[0]) ?? dialog.panel);
}

const KEY_EVENTS = ["keydown", "keypress", "keyup"] as const;

function listen(on: boolean): void {
  const method = on ? "addEventListener" : "removeEventListener";
  for (const type of KEY_EVENTS) {
    window[method](type, onKeyFirst as EventListener, true);
    document.documentElement[method](type, onKeyLast as EventListener);
  }
  document[method]("focusin", onFocusIn as EventListener, true);
}

export type HoldOptions = {
  /** Escape: closes the dialog without its action. */
  cancel(): void;
  /** Where the focus returns on release; what had it before the dialog opened by default. */
  returnTo?: Element | null;
};

/**
 * Gives the keyboard to the dialog drawn as `panel` over `overlay`, both in
 * the document already, and moves the focus into it unless it is there.
 * Answers the release, to be called as the dialog closes: the focus goes back.
 */
export function holdDialog(
  overlay: HTMLElement,
  panel: HTMLElement,
  { cancel, returnTo = document.activeElement }: HoldOptions,
): () => void {
  const dialog: Held = {
    overlay,
    panel,
    cancel,
    returnTo: returnTo instanceof HTMLElement && returnTo !== document.body ? returnTo : null,
  };
  if (held.size === 0) listen(true);
  held.add(dialog);
  if (!panel.contains(document.activeElement)) focus(firstFocus(panel));

  let released = false;
  return () => {
    if (released) return;
    released = true;
    const hadFocus =
      panel.contains(document.activeElement) || document.activeElement === document.body;
    held.delete(dialog);
    if (held.size === 0) listen(false);
    if (!hadFocus) return;
    const back = dialog.returnTo;
    const over = top();
    if (back?.isConnected && (!over || over.panel.contains(back))) focus(back);
    else if (over) focus(firstFocus(over.panel));
  };
}
