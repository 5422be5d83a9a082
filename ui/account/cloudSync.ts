// The way cloud copies go out: one write in flight per record, the latest
// change waiting behind it, and nothing lost when the backend cannot be
// reached. A write that fails for a passing reason (no network, a busy or
// failing backend, a session that must be opened again) waits in an outbox
// in local storage and goes again later, at the latest at the next start
// with that account. A write the backend refuses for its data is shown as
// failed until the record changes again.
//
// This machine also remembers which records it has seen in the account's
// cloud. One of those that is gone from the cloud was deleted on another
// machine: it is removed here too, and never written back.
import { create } from "zustand";
import { accountErrorText, isPassingFailure, refusalCode } from "./accountErrors";
import {
  historyDocument,
  listCloudRecords,
  mockApiDocument,
  removeCloudRecord,
  writeCloudRecord,
  type CloudHistoryEntry,
  type CloudKind,
  type CloudMockApiConfig,
} from "./cloud";
import { localOwner, pendingSignOutUser } from "./ownerMarks";
import { retryLater } from "./retryLater";
import { checkAccount } from "./session";
import { useUserStore } from "./userStore";

export type { CloudKind } from "./cloud";

/** This machine's copy of one kind of record, for writes whose data is read when they go. */
export type CloudSource = {
  /** The record as it is now, or null when this machine no longer has it. */
  read(key: string): unknown;
  /** Every record this machine holds. */
  keys(): string[];
  /** The record was deleted on another machine: forget it here. */
  drop(key: string): void;
};

const sources: Partial<Record<CloudKind, CloudSource>> = {};

export function registerCloudSource(kind: CloudKind, source: CloudSource): void {
  sources[kind] = source;
}

export const OUTBOX_KEY = "varqo-cloud-outbox";
export const KNOWN_KEY = "varqo-cloud-known";

type Operation = {
  userId: string;
  kind: CloudKind;
  key: string;
  action: "write" | "delete";
  /** The record to write; absent: read from this machine's copy when it goes. */
  data?: unknown;
};

type Waiter = { resolve(): void; reject(error: unknown): void };

type Slot = {
  /** The newest state asked for. */
  operation: Operation;
  /** Callers waiting for `operation` to go. */
  waiters: Waiter[];
  /** Whether `operation` has yet to go. */
  pending: boolean;
  /** The attempt on its way, settled whatever its outcome. */
  flight: Promise<void> | null;
  /** Why the last attempt failed; a passing failure goes again, any other waits for a change. */
  failure: { passing: boolean; text: string } | null;
  /** Kept across pages even before any attempt failed (the account left, or an earlier run left it). */
  kept: boolean;
};

const slots = new Map<string, Slot>();
const slotKey = (o: Pick<Operation, "userId" | "kind" | "key">) =>
  JSON.stringify([o.userId, o.kind, o.key]);

// ---- who may send ---------------------------------------------------------

const sessionOwner = () => useUserStore.getState().user?.$id ?? null;

// An account signed out here keeps its backend session until its last copies
// are out: its writes may still go.
const sendable = (userId: string) => sessionOwner() === userId || pendingSignOutUser() === userId;

// ---- whether the session still lives ---------------------------------------

// A 401 does not say whether the session ended: the backend also answers it
// for a document the user may not touch. The account itself tells.
export type SessionVerdict = "live" | "ended" | "unknown";

let checking: ReturnType<typeof checkAccount> | null = null;

/** Asks the backend whether `userId`'s session still lives; one question at a time. */
export async function confirmSession(userId: string): Promise<SessionVerdict> {
  checking ??= checkAccount().finally(() => {
    checking = null;
  });
  const check = await checking;
  if (check.kind === "unreachable") return "unknown";
  return check.kind === "user" && check.user.$id === userId ? "live" : "ended";
}

/** A copy that found its record gone while the session itself could not be confirmed. */
class SessionInDoubt extends Error {
  constructor(readonly verdict: SessionVerdict) {
    super(
      verdict === "ended"
        ? "La sesión de la cuenta terminó"
        : "No se pudo confirmar la sesión de la cuenta",
    );
  }
}

let sessionEnded: (userId: string) => void = () => {};

/** Who learns that an account's session ended (the account area ends it here too). */
export function onSessionEnded(handler: (userId: string) => void): void {
  sessionEnded = handler;
}

// ---- what this machine has seen in the cloud ------------------------------

type Known = Record<string, Partial<Record<CloudKind, string[]>>>;

function readKnown(): Known {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(KNOWN_KEY) ?? "null");
    return value && typeof value === "object" && !Array.isArray(value) ? (value as Known) : {};
  } catch {
    return {};
  }
}

function writeKnown(known: Known): void {
  try {
    if (Object.keys(known).length === 0) localStorage.removeItem(KNOWN_KEY);
    else localStorage.setItem(KNOWN_KEY, JSON.stringify(known));
  } catch (error) {
    // Without it, a record deleted elsewhere may come back once more.
    console.error("[varqo] cloud records seen:", error);
  }
}

function knownKeys(userId: string, kind: CloudKind): Set<string> {
  return new Set(readKnown()[userId]?.[kind] ?? []);
}

function changeKnown(userId: string, kind: CloudKind, change: (keys: Set<string>) => void) {
  const known = readKnown();
  const keys = new Set(known[userId]?.[kind] ?? []);
  const had = [...keys].join("\n");
  change(keys);
  if ([...keys].join("\n") === had) return;
  known[userId] = { ...known[userId], [kind]: [...keys] };
  writeKnown(known);
}

/** Keeps what is known of these accounts only (the local owner, a lingering session). */
export function forgetCloudKnowledgeExcept(userIds: (string | null)[]): void {
  const known = readKnown();
  const kept = Object.fromEntries(Object.entries(known).filter(([id]) => userIds.includes(id)));
  if (Object.keys(kept).length !== Object.keys(known).length) writeKnown(kept);
}

// ---- the outbox -------------------------------------------------------------

function readOutbox(): Operation[] {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(OUTBOX_KEY) ?? "[]");
    if (!Array.isArray(value)) return [];
    return value.filter(
      (o): o is Operation =>
        !!o &&
        typeof o === "object" &&
        typeof o.userId === "string" &&
        (o.kind === "history" || o.kind === "mockApi") &&
        typeof o.key === "string" &&
        (o.action === "write" || o.action === "delete"),
    );
  } catch {
    return [];
  }
}

// Written when it changes: copies that wait name their record only (its data
// is read from this machine's copy when it goes), except those of an account
// that left, which carry their data.
let savedOutbox: string | null = null;

function saveOutbox(): void {
  const waiting = [...slots.values()]
    .filter((slot) => slot.pending || slot.flight)
    .map(({ operation, kept }) => (kept ? operation : { ...operation, data: undefined }));
  const text = waiting.length === 0 ? null : JSON.stringify(waiting);
  if (text === savedOutbox) return;
  try {
    if (text === null) localStorage.removeItem(OUTBOX_KEY);
    else localStorage.setItem(OUTBOX_KEY, text);
    savedOutbox = text;
  } catch (error) {
    console.error("[varqo] cloud outbox:", error);
  }
}

// ---- what the user is told --------------------------------------------------

export type CloudCopyStatus = {
  /** Copies of the signed-in user that wait for the backend. */
  waiting: number;
  /** Why copies of the signed-in user were refused, one text per reason. */
  failed: string[];
};

export const useCloudCopyStatus = create<CloudCopyStatus>()(() => ({ waiting: 0, failed: [] }));

function report(): void {
  const user = sessionOwner();
  let waiting = 0;
  const failed = new Set<string>();
  for (const slot of slots.values()) {
    if (slot.operation.userId !== user) continue;
    if (slot.failure && !slot.failure.passing) failed.add(slot.failure.text);
    else if (slot.pending && !slot.flight) waiting++;
  }
  const now = useCloudCopyStatus.getState();
  if (now.waiting !== waiting || now.failed.join("\n") !== [...failed].join("\n"))
    useCloudCopyStatus.setState({ waiting, failed: [...failed] });
}

// ---- sending ----------------------------------------------------------------

const COLLECTION_KEYS: Record<CloudKind, string> = { history: "entryId", mockApi: "apiId" };

const LABELS: Record<CloudKind, { write: string; delete: string }> = {
  history: { write: "[varqo] save history:", delete: "[varqo] delete history:" },
  mockApi: { write: "[varqo] save mock api batch:", delete: "[varqo] delete mock api:" },
};

function failureText(error: unknown): string {
  return "No se pudo copiar a la nube: " + accountErrorText(error, String(error));
}

function documentOf(kind: CloudKind, userId: string, data: unknown): Record<string, unknown> {
  return kind === "history"
    ? historyDocument(userId, data as CloudHistoryEntry)
    : mockApiDocument(userId, data as CloudMockApiConfig);
}

async function perform(operation: Operation): Promise<void> {
  const { userId, kind, key } = operation;
  if (operation.action === "delete") {
    await removeCloudRecord(kind, userId, key);
    changeKnown(userId, kind, (keys) => keys.delete(key));
    return;
  }
  // Only the owner's records here are the account's, to read and to drop.
  const mine = localOwner() === userId;
  const data = operation.data ?? (mine ? sources[kind]?.read(key) : null);
  // Gone from this machine before it could go: nothing to copy.
  if (data === null || data === undefined) return;
  const outcome = await writeCloudRecord(kind, userId, key, documentOf(kind, userId, data), () =>
    knownKeys(userId, kind).has(key),
  );
  if (outcome === "gone") {
    // What a session that ended also finds: nothing. Only a live one proves
    // that the record was deleted elsewhere.
    const verdict = await confirmSession(userId);
    if (verdict !== "live") throw new SessionInDoubt(verdict);
    changeKnown(userId, kind, (keys) => keys.delete(key));
    console.info(`[varqo] ${key} was deleted on another machine; removed here too`);
    if (mine) sources[kind]?.drop(key);
  } else {
    changeKnown(userId, kind, (keys) => keys.add(key));
  }
}

// While the backend does not answer, new changes wait for the next try
// instead of each failing on its own.
const retry = retryLater(() => flushCloudCopies());
const backendResting = () => retry.waiting();

function settle(waiters: Waiter[], error: unknown): void {
  for (const w of waiters)
    if (error === undefined) w.resolve();
    else w.reject(error);
}

/** Sends the slot's newest state unless it is on its way already or may not go now. */
function pump(id: string, slot: Slot): void {
  if (slot.flight || !slot.pending) return;
  if (!sendable(slot.operation.userId) || backendResting()) {
    saveOutbox();
    return report();
  }
  const { operation, waiters } = slot;
  slot.waiters = [];
  slot.pending = false;
  slot.flight = perform(operation).then(
    () => {
      retry.succeeded();
      slot.failure = null;
      settle(waiters, undefined);
    },
    async (error: unknown) => {
      const verdict =
        error instanceof SessionInDoubt
          ? error.verdict
          : refusalCode(error) === 401
            ? await confirmSession(operation.userId)
            : null;
      // A refusal of the data itself waits for a change; a passing failure
      // goes again later, and a copy of a session that ended waits, with its
      // data, for that account's next session.
      const passing = verdict === null ? isPassingFailure(error) : verdict !== "live";
      // A caller that waits says why itself; a try nobody waits for is logged here.
      if (waiters.length === 0) console.error(LABELS[operation.kind][operation.action], error);
      slot.failure = { passing, text: failureText(error) };
      settle(waiters, error);
      if (passing) slot.pending = true;
      if (verdict === "ended") sessionEnded(operation.userId);
      else if (passing) retry.schedule();
    },
  );
  void slot.flight.then(() => {
    slot.flight = null;
    if (!slot.pending && !slot.failure) slots.delete(id);
    else pump(id, slot);
    saveOutbox();
    report();
  });
  report();
}

function enqueue(operation: Operation): Promise<void> {
  noteChange(operation);
  return new Promise<void>((resolve, reject) => {
    const id = slotKey(operation);
    const slot: Slot = slots.get(id) ?? {
      operation,
      waiters: [],
      pending: true,
      flight: null,
      failure: null,
      kept: false,
    };
    slots.set(id, slot);
    slot.operation = operation;
    slot.pending = true;
    // New data may well go where the old was refused.
    if (!slot.failure?.passing) slot.failure = null;
    slot.waiters.push({ resolve, reject });
    pump(id, slot);
  });
}

/** Copies a record of the signed-in account; resolves once it is in the cloud, rejects with the attempt's failure. */
export function queueCloudWrite(
  kind: CloudKind,
  userId: string,
  key: string,
  data?: unknown,
): Promise<void> {
  return enqueue({ userId, kind, key, action: "write", data });
}

/** Deletes a record from the account's cloud; resolves once it is gone there. */
export function queueCloudDelete(kind: CloudKind, userId: string, key: string): Promise<void> {
  return enqueue({ userId, kind, key, action: "delete" });
}

/** Sends every waiting copy that may go now (the backend may answer again). */
export function flushCloudCopies(): void {
  retry.cancel();
  for (const [id, slot] of slots) pump(id, slot);
  report();
}

/**
 * Sends the account's waiting copies now and settles once none is on its
 * way; answers whether every one of them went (or was refused for good).
 */
export async function sendCopiesOf(userId: string): Promise<boolean> {
  flushCloudCopies();
  const mine = () => [...slots.values()].filter((s) => s.operation.userId === userId);
  for (;;) {
    const flights = mine().flatMap((s) => (s.flight ? [s.flight] : []));
    if (flights.length === 0) break;
    await Promise.all(flights);
    // Let each flight's own ending run first.
    await Promise.resolve();
  }
  return mine().every((s) => !s.pending);
}

/**
 * The account leaves this machine: its copies that have not gone yet take
 * their data along (the records themselves are about to go) and wait in the
 * outbox until a session of that account can send them.
 */
export function keepCloudCopiesOf(userId: string): void {
  for (const [id, slot] of slots) {
    const { operation } = slot;
    if (operation.userId !== userId) continue;
    // Also for a write on its way: it goes again with this data if it fails.
    if (operation.action === "write" && operation.data === undefined) {
      const data = sources[operation.kind]?.read(operation.key);
      if ((data === null || data === undefined) && !slot.flight) {
        settle(slot.waiters, undefined);
        slots.delete(id);
        continue;
      }
      operation.data = data ?? null;
    }
    slot.kept = true;
  }
  saveOutbox();
  report();
}

/** A guest's records become the account's: each is copied up. */
export function copyUpLocalRecords(userId: string): void {
  for (const kind of Object.keys(sources) as CloudKind[])
    for (const key of sources[kind]?.keys() ?? [])
      queueCloudWrite(kind, userId, key).catch(() => {
        // Logged by the queue; the copy waits or shows as failed.
      });
}

// Listings under way, each with the keys whose copies were asked for while
// it ran: the list may have been read before or after those landed.
const listings = new Set<{ kind: CloudKind; userId: string; keys: Set<string> }>();

function noteChange(operation: Operation): void {
  for (const listing of listings)
    if (listing.kind === operation.kind && listing.userId === operation.userId)
      listing.keys.add(operation.key);
}

/** The account's copies of one kind that have not reached the cloud yet: by key, write or delete. */
function unsentChanges(kind: CloudKind, userId: string): Map<string, Operation> {
  const unsent = new Map<string, Operation>();
  for (const slot of slots.values()) {
    const { operation } = slot;
    if (operation.kind === kind && operation.userId === userId && (slot.pending || slot.flight))
      unsent.set(operation.key, operation);
  }
  return unsent;
}

/**
 * The account's cloud list of one kind, with this machine's changes that
 * have not gone yet over it: a record written here keeps this machine's
 * version, one deleted here stays away. When the listing is the whole list,
 * a record this machine saw there before and that is missing now was
 * deleted elsewhere and is removed here, but only once the backend says
 * that the session still lives: a list read without one (a guest's empty
 * answer) proves nothing.
 */
export async function listCloudRecordsSeen(kind: CloudKind, userId: string) {
  const before = knownKeys(userId, kind);
  const listing = { kind, userId, keys: new Set<string>() };
  listings.add(listing);
  let found: Awaited<ReturnType<typeof listCloudRecords>>;
  try {
    found = await listCloudRecords(kind, userId);
  } finally {
    listings.delete(listing);
  }
  let gone = found.complete ? [...before].filter((key) => !found.keys.has(key)) : [];
  if (gone.length > 0) {
    const verdict = await confirmSession(userId);
    if (verdict === "ended") {
      sessionEnded(userId);
      return [];
    }
    if (verdict !== "live") gone = [];
  }
  changeKnown(userId, kind, (keys) => {
    // A copy of the record already on its way must still find that it was
    // there once: it would bring the record back otherwise.
    for (const key of gone) if (!slots.has(slotKey({ userId, kind, key }))) keys.delete(key);
    for (const key of found.keys) keys.add(key);
  });
  if (localOwner() === userId) for (const key of gone) sources[kind]?.drop(key);

  const unsent = unsentChanges(kind, userId);
  const mine = localOwner() === userId;
  return found.documents.flatMap((document) => {
    const key = document[COLLECTION_KEYS[kind]];
    if (typeof key !== "string") return [document];
    const change = unsent.get(key);
    if (change?.action === "delete") return [];
    if (!change && !listing.keys.has(key)) return [document];
    const data = change?.data ?? (mine ? sources[kind]?.read(key) : null);
    if (data === null || data === undefined) return [document];
    try {
      return [{ ...document, ...documentOf(kind, userId, data) }];
    } catch {
      return [document];
    }
  });
}

/** At load: the copies an earlier run left waiting. */
function restoreOutbox(): void {
  const restored = readOutbox();
  savedOutbox = restored.length > 0 ? JSON.stringify(restored) : null;
  for (const operation of restored) {
    const id = slotKey(operation);
    if (slots.has(id)) continue;
    slots.set(id, {
      operation,
      waiters: [],
      pending: true,
      flight: null,
      failure: null,
      // Those of an account that left carry their data; the others read it when they go.
      kept: operation.data !== undefined,
    });
  }
}

/** Starts sending: at once for whoever may send now, and again whenever the network returns. */
export function startCloudCopies(): void {
  restoreOutbox();
  window.addEventListener("online", flushCloudCopies);
  useUserStore.subscribe((state, previous) => {
    if (state.user?.$id !== previous.user?.$id) flushCloudCopies();
  });
  flushCloudCopies();
}

/** For tests: forgets every copy and the timer. */
export function resetCloudCopies(): void {
  slots.clear();
  savedOutbox = null;
  retry.cancel();
  retry.succeeded();
  useCloudCopyStatus.setState({ waiting: 0, failed: [] });
}
