// What brings the workspace back after its web process dies. The shell loads
// the page again in the same view, and the view's session storage lives
// outside the web process, so it outlives the crash; a new start of the app
// begins with none. A reload the page itself makes (the error screen's
// "Recargar") unloads the page first, and then the record is dropped: only
// a crash, which unloads nothing, finds it.
//
// The record holds the canvas, the environments, the screen and the panels
// open in the workspace, rewritten shortly after they change.
import { useEffect, useRef } from "react";
import { localOwner } from "../../account/ownerMarks";
import type { EnvProfile } from "../environments/environmentStore";
import type { Viewport } from "@xyflow/react";
import { nodeWithoutAnswers, writtenSize } from "../history/groupHistory";
import { STORE_CHARS } from "../../shell/storage";
import type { FlowEdge, FlowNode } from "../records";
import type { SidebarMode } from "./Sidebar";

export const RECOVERY_KEY = "varqo-recovery";
// Set while a restored page has not yet lived long enough to count as well:
// a page that dies again soon after its restore starts afresh instead.
export const RESTORING_KEY = "varqo-recovery-restoring";
export const RESTORE_PROOF_MS = 15_000;
export const RECOVERY_WRITE_PAUSE_MS = 300;
export const RECOVERY_WRITE_MAX_WAIT_MS = 2000;

export type RecoveredPanels = {
  sidebarMode?: SidebarMode;
  /** The node whose side panel was open. */
  selectedId?: string | null;
  showMockApi: boolean;
  showGithubSection: boolean;
  showEnvPanel: boolean;
  showExportCode: boolean;
};

export type Recovery = {
  /** Whose records the canvas was shown with (null: the guest). */
  owner: string | null;
  screen: "main" | "settings";
  nodes: FlowNode[];
  edges: FlowEdge[];
  panels: RecoveredPanels;
  viewport?: Viewport;
  environments: { profiles: EnvProfile[]; activeProfile: string };
};

function session(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

function isRecovery(value: unknown): value is Recovery {
  const r = value as Partial<Recovery> | null;
  return (
    !!r &&
    typeof r === "object" &&
    (r.screen === "main" || r.screen === "settings") &&
    (r.owner === null || typeof r.owner === "string") &&
    Array.isArray(r.nodes) &&
    Array.isArray(r.edges) &&
    !!r.panels &&
    typeof r.panels === "object" &&
    !!r.environments &&
    Array.isArray(r.environments.profiles) &&
    typeof r.environments.activeProfile === "string"
  );
}

let recovered: Recovery | null = null;

/**
 * At the page's start: the record a crash left, or null. A record whose last
 * restore did not last is dropped, so a canvas that crashes the page cannot
 * keep it crashing.
 */
export function takeRecovery(): Recovery | null {
  const store = session();
  if (!store) return null;
  try {
    const failedBefore = store.getItem(RESTORING_KEY) !== null;
    const text = store.getItem(RECOVERY_KEY);
    if (failedBefore || text === null) {
      store.removeItem(RECOVERY_KEY);
      store.removeItem(RESTORING_KEY);
      return null;
    }
    const value: unknown = JSON.parse(text);
    if (!isRecovery(value)) {
      store.removeItem(RECOVERY_KEY);
      return null;
    }
    store.setItem(RESTORING_KEY, String(Date.now()));
    setTimeout(() => {
      try {
        store.removeItem(RESTORING_KEY);
      } catch {
        // Nothing to undo: the next start finds the mark and starts afresh.
      }
    }, RESTORE_PROOF_MS);
    recovered = value;
    return value;
  } catch {
    return null;
  }
}

/** The record the workspace starts from, once: a later workspace starts empty. */
export function recoveredWorkspace(): Recovery | null {
  return recovered;
}

export function forgetRecovered(): void {
  recovered = null;
}

/** Drops the record: the canvas is gone on purpose (a sign-out, another owner). */
export function dropRecovery(): void {
  try {
    session()?.removeItem(RECOVERY_KEY);
  } catch {
    // No session storage: there is no record either.
  }
}

/** The settings opened over the workspace, or the workspace again: the record follows. */
export function recordRecoveryScreen(screen: string): void {
  if (screen !== "main" && screen !== "settings") return;
  try {
    const text = session()?.getItem(RECOVERY_KEY);
    if (!text) return;
    const record: unknown = JSON.parse(text);
    if (isRecovery(record) && record.screen !== screen) writeRecovery({ ...record, screen });
  } catch {
    // An unreadable record is left to the next write.
  }
}

/**
 * Stores the record; when it does not fit, without the answers kept on the
 * nodes; when even that does not fit, none (an older one would bring back a
 * canvas that is not the last). A canvas of another owner than the one whose
 * records the machine holds now (a sign-out under way) is never stored.
 */
export function writeRecovery(record: Recovery): void {
  const store = session();
  if (!store) return;
  if (record.owner !== localOwner()) return dropRecovery();
  const lighter = { ...record, nodes: record.nodes.map(nodeWithoutAnswers) };
  // Answers longer than the store holds are not written out only to be refused.
  const attempts = writtenSize(record, STORE_CHARS) > STORE_CHARS ? [lighter] : [record, lighter];
  for (const attempt of attempts) {
    try {
      store.setItem(RECOVERY_KEY, JSON.stringify(attempt));
      return;
    } catch {
      // Too large: try the lighter form.
    }
  }
  dropRecovery();
}

/**
 * Keeps the record of `state()` up to date: rewritten after a short pause
 * once `version` changes, at the latest a little while after the first
 * change. An unload the page makes itself drops it.
 */
export function useRecoveryRecord(state: () => Recovery | null, version: unknown[]): void {
  const stateRef = useRef(state);
  stateRef.current = state;
  const timers = useRef<{
    pause?: ReturnType<typeof setTimeout>;
    deadline?: ReturnType<typeof setTimeout>;
  }>({});

  useEffect(() => {
    const onUnload = () => {
      clearTimeout(timers.current.pause);
      clearTimeout(timers.current.deadline);
      timers.current = {};
      dropRecovery();
    };
    window.addEventListener("pagehide", onUnload);
    return () => {
      window.removeEventListener("pagehide", onUnload);
      clearTimeout(timers.current.pause);
      clearTimeout(timers.current.deadline);
      timers.current = {};
    };
  }, []);

  useEffect(() => {
    const write = () => {
      clearTimeout(timers.current.pause);
      clearTimeout(timers.current.deadline);
      timers.current = {};
      const record = stateRef.current();
      if (record) writeRecovery(record);
      else dropRecovery();
    };
    clearTimeout(timers.current.pause);
    timers.current.pause = setTimeout(write, RECOVERY_WRITE_PAUSE_MS);
    timers.current.deadline ??= setTimeout(write, RECOVERY_WRITE_MAX_WAIT_MS);
  }, version);
}
