// Cloud copies as they go out, and whose the local records are, against the
// fake backend through the real SDK; the backend is cut off and brought back
// to play a network that comes and goes.
import { KNOWN_KEY, OUTBOX_KEY } from "./cloudSync";
import {
  flushCloudCopies,
  listCloudRecordsSeen,
  queueCloudWrite,
  registerCloudSource,
  resetCloudCopies,
  sendCopiesOf,
  startCloudCopies,
  useCloudCopyStatus,
} from "./cloudSync";
import { ownLocalRecords, settleLocalOwner } from "./localOwner";
import { localOwner, OWNER_KEY } from "./ownerMarks";
import { getCurrentUser, signInWithEmail, signOut } from "./session";
import { startAccount } from "./accountStart";
import { finishPendingSignOut, leaveAccount } from "./signOut";
import { installNativeBridge } from "./testing";
import { useUserStore, type AccountUser } from "./userStore";

const fake = await vi.hoisted(async () => {
  const { startAccountBackend } = await import("./testing");
  return startAccountBackend();
});
afterAll(() => fake.close());

const password = "clave-segura";
const ana = fake.addUser({ email: "ana@example.com", password, name: "Ana" });
const beto = fake.addUser({ email: "beto@example.com", password, name: "Beto" });

// This machine's history, as the workspace keeps it.
const local = new Map<string, { id: string; title: string }>();
registerCloudSource("history", {
  read: (key) => local.get(key) ?? null,
  keys: () => [...local.keys()],
  drop: (key) => local.delete(key),
});
const OWNED = "varqo-test-owned";
const forgotten = vi.fn();
ownLocalRecords({ keys: [OWNED], forget: forgotten });

const entry = (id: string, title = "Usuarios") => ({
  id,
  title,
  url: "",
  timestamp: Date.now(),
  methodCount: 0,
  nodes: [],
  edges: [],
});
const put = (id: string, title = "Usuarios") => local.set(id, entry(id, title));
const cloudTitles = (userId: string) =>
  Object.fromEntries(fake.documents("historial", userId).map((d) => [d.entryId, d.title]));

async function signInAs(user: { $id: string; email: string }) {
  fake.setDown(false);
  if (await getCurrentUser()) await signOut();
  await signInWithEmail(user.email, password);
  useUserStore.setState({ user: (await getCurrentUser()) as AccountUser });
  localStorage.setItem(OWNER_KEY, user.$id);
}

async function clearCloud() {
  const { removeCloudRecord } = await import("./cloud");
  for (const d of fake.documents("historial"))
    if (d.userId === useUserStore.getState().user?.$id)
      await removeCloudRecord("history", d.userId as string, d.entryId as string);
}

beforeEach(async () => {
  resetCloudCopies();
  local.clear();
  forgotten.mockClear();
  await signInAs(ana);
  await clearCloud();
  localStorage.removeItem(KNOWN_KEY);
  localStorage.removeItem(OUTBOX_KEY);
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  fake.setDown(false);
  vi.restoreAllMocks();
  delete window.__VARQO_IPC__;
});

describe("a copy made while the backend cannot be reached", () => {
  it("waits, outlives the page, and arrives with the newest data when the backend answers", async () => {
    fake.setDown(true);
    put("g1", "Usu");
    await expect(queueCloudWrite("history", ana.$id, "g1")).rejects.toBeInstanceOf(TypeError);
    put("g1", "Usuarios");
    void queueCloudWrite("history", ana.$id, "g1").catch(() => {});
    expect(useCloudCopyStatus.getState()).toEqual({ waiting: 1, failed: [] });
    // The outbox names the record; its data stays where it is kept.
    expect(JSON.parse(localStorage.getItem(OUTBOX_KEY)!)).toEqual([
      { userId: ana.$id, kind: "history", key: "g1", action: "write" },
    ]);

    // A new page finds it waiting.
    resetCloudCopies();
    startCloudCopies();
    fake.setDown(false);
    flushCloudCopies();
    expect(await sendCopiesOf(ana.$id)).toBe(true);
    expect(cloudTitles(ana.$id)).toEqual({ g1: "Usuarios" });
    expect(useCloudCopyStatus.getState()).toEqual({ waiting: 0, failed: [] });
    expect(localStorage.getItem(OUTBOX_KEY)).toBeNull();
  });

  it("a copy the backend refuses for its data shows as failed until the record changes", async () => {
    local.set("g2", { ...entry("g2"), title: "x".repeat(2_000_000) });
    await expect(queueCloudWrite("history", ana.$id, "g2")).rejects.toThrow(/la nube admite/);
    expect(useCloudCopyStatus.getState().failed).toEqual([
      expect.stringMatching(/^No se pudo copiar a la nube: La entrada del historial ocupa/),
    ]);
    put("g2");
    await queueCloudWrite("history", ana.$id, "g2");
    expect(useCloudCopyStatus.getState()).toEqual({ waiting: 0, failed: [] });
    expect(cloudTitles(ana.$id)).toEqual({ g2: "Usuarios" });
  });
});

describe("merging this machine's records with the account's cloud", () => {
  // seen: this machine saw the record in the cloud before.
  it.each`
    case                                  | here     | seen     | cloud    | listed   | keptHere | inCloud
    ${"made here (or as a guest)"}        | ${true}  | ${false} | ${false} | ${true}  | ${true}  | ${true}
    ${"made here, copied without a list"} | ${true}  | ${false} | ${false} | ${false} | ${true}  | ${true}
    ${"deleted on another machine"}       | ${true}  | ${true}  | ${false} | ${true}  | ${false} | ${false}
    ${"deleted elsewhere, found writing"} | ${true}  | ${true}  | ${false} | ${false} | ${false} | ${false}
    ${"in both"}                          | ${true}  | ${true}  | ${true}  | ${true}  | ${true}  | ${true}
    ${"in both, never seen here"}         | ${true}  | ${false} | ${true}  | ${false} | ${true}  | ${true}
    ${"only in the cloud"}                | ${false} | ${false} | ${true}  | ${true}  | ${false} | ${true}
  `("$case", async ({ here, seen, cloud, listed, keptHere, inCloud }) => {
    if (here) put("k");
    if (seen) localStorage.setItem(KNOWN_KEY, JSON.stringify({ [ana.$id]: { history: ["k"] } }));
    if (cloud)
      fake.addDocument(
        "historial",
        { userId: ana.$id, entryId: "k", title: "Usuarios", timestamp: 1, data: "{}" },
        ana.$id,
      );
    if (listed) await listCloudRecordsSeen("history", ana.$id);
    for (const key of local.keys()) void queueCloudWrite("history", ana.$id, key);
    await sendCopiesOf(ana.$id);
    expect(local.has("k")).toBe(keptHere);
    expect("k" in cloudTitles(ana.$id)).toBe(inCloud);
  });

  it.each(["list first", "copy first"])(
    "a copy on its way while a list finds the record deleted elsewhere does not bring it back (%s)",
    async (order) => {
      put("k");
      localStorage.setItem(KNOWN_KEY, JSON.stringify({ [ana.$id]: { history: ["k"] } }));
      const list = () => listCloudRecordsSeen("history", ana.$id);
      const copy = () => queueCloudWrite("history", ana.$id, "k", entry("k"));
      await Promise.all(order === "list first" ? [list(), copy()] : [copy(), list()]);
      await sendCopiesOf(ana.$id);
      expect(cloudTitles(ana.$id)).toEqual({});
      expect(local.has("k")).toBe(false);
    },
  );
});

describe("whose the local records are", () => {
  it.each`
    case                                    | owner    | signedIn  | forgets  | copiesUp
    ${"a guest signs in: the work goes up"} | ${null}  | ${"ana"}  | ${false} | ${true}
    ${"the same account again"}             | ${"ana"} | ${"ana"}  | ${false} | ${false}
    ${"the account leaves"}                 | ${"ana"} | ${null}   | ${true}  | ${false}
    ${"another account comes"}              | ${"ana"} | ${"beto"} | ${true}  | ${false}
  `("$case", async ({ owner, signedIn, forgets, copiesUp }) => {
    const ids: Record<string, string> = { ana: ana.$id, beto: beto.$id };
    if (owner) localStorage.setItem(OWNER_KEY, ids[owner]);
    else localStorage.removeItem(OWNER_KEY);
    localStorage.setItem(OWNED, "datos");
    put("g-local");

    settleLocalOwner(signedIn ? ids[signedIn] : null);
    expect(localOwner()).toBe(signedIn ? ids[signedIn] : null);
    expect(localStorage.getItem(OWNED)).toBe(forgets ? null : "datos");
    expect(forgotten).toHaveBeenCalledTimes(forgets ? 1 : 0);
    await sendCopiesOf(ana.$id);
    expect("g-local" in cloudTitles(ana.$id)).toBe(copiesUp);
  });
});

describe("signing out", () => {
  it("happens here at once with the backend away; the backend session ends when it answers", async () => {
    const { credentials } = installNativeBridge();
    credentials.set("varqo-github-token", "gho_token");
    localStorage.setItem(OWNED, "de Ana");
    fake.setDown(true);
    put("g-pendiente", "Editado sin red");
    void queueCloudWrite("history", ana.$id, "g-pendiente").catch(() => {});

    await leaveAccount();
    expect(useUserStore.getState().user).toBeNull();
    expect(localOwner()).toBeNull();
    expect(localStorage.getItem(OWNED)).toBeNull();
    expect(credentials.has("varqo-github-token")).toBe(false);
    // The edit left with its data; the session waits at the backend.
    expect(JSON.parse(localStorage.getItem(OUTBOX_KEY)!)).toEqual([
      expect.objectContaining({
        key: "g-pendiente",
        data: expect.objectContaining({ title: "Editado sin red" }),
      }),
    ]);
    local.clear();
    expect(fake.sessionCount(ana.$id)).toBe(1);
    // A start meanwhile signs nobody in with that session.
    expect(await startAccount()).toEqual({ user: null, ended: false });

    fake.setDown(false);
    expect(await finishPendingSignOut()).toBe(true);
    expect(cloudTitles(ana.$id)).toEqual({ "g-pendiente": "Editado sin red" });
    expect(fake.sessionCount(ana.$id)).toBe(0);
    expect(await startAccount()).toEqual({ user: null, ended: false });
  });
});
