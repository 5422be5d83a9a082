// What a start makes of the backend's answer, and how an account ends here
// when its session does, against the fake backend through the real SDK.
import { useScreenStore } from "../shell/screenStore";
import { followAccountSession, startAccount, useAccountStatus } from "./accountStart";
import { historyEntriesOf } from "./cloud";
import {
  KNOWN_KEY,
  listCloudRecordsSeen,
  OUTBOX_KEY,
  queueCloudDelete,
  queueCloudWrite,
  registerCloudSource,
  resetCloudCopies,
  sendCopiesOf,
} from "./cloudSync";
import { ownLocalRecords, setSignedInUser } from "./localOwner";
import { localOwner } from "./ownerMarks";
import { START_CHECK_LIMIT_MS, getCurrentUser, signInWithEmail, signOut } from "./session";
import { leaveAccount } from "./signOut";
import { installNativeBridge } from "./testing";
import { useUserStore } from "./userStore";

const fake = await vi.hoisted(async () => {
  const { startAccountBackend } = await import("./testing");
  return startAccountBackend();
});
afterAll(() => fake.close());

const password = "clave-segura";
const ana = fake.addUser({ email: "ana@example.com", password, name: "Ana" });

// This machine's history, and an edit that waits for a pause before it is written.
const local = new Map<string, { id: string; title: string }>();
const dropped: string[] = [];
registerCloudSource("history", {
  read: (key) => local.get(key) ?? null,
  keys: () => [...local.keys()],
  drop: (key) => {
    dropped.push(key);
    local.delete(key);
  },
});
let waitingEdit: { id: string; title: string } | null = null;
const RECORDS = "varqo-test-records";
ownLocalRecords({
  keys: [RECORDS],
  flush() {
    if (!waitingEdit) return;
    local.set(waitingEdit.id, waitingEdit);
    const owner = useUserStore.getState().user?.$id;
    if (owner) void queueCloudWrite("history", owner, waitingEdit.id, waitingEdit).catch(() => {});
    waitingEdit = null;
  },
  forget: () => local.clear(),
});
followAccountSession();

const entry = (id: string, title: string) => ({ id, title, timestamp: 1, methodCount: 0 });
const cloudTitles = () =>
  Object.fromEntries(fake.documents("historial").map((d) => [d.entryId, d.title]));
const outbox = () => JSON.parse(localStorage.getItem(OUTBOX_KEY) ?? "[]");

/** Ana signed in on this machine, with records and a GitHub token, as a start finds her. */
async function anaHere() {
  fake.setDown(false);
  fake.setSilent(false);
  if (await getCurrentUser()) await signOut();
  await signInWithEmail(ana.email, password);
  setSignedInUser({ $id: ana.$id, name: "Ana", email: ana.email });
  localStorage.setItem(RECORDS, "de Ana");
  local.set("g1", entry("g1", "Pedidos"));
  const bridge = installNativeBridge();
  bridge.credentials.set("varqo-github-token", "gho_ana");
  // A new page: nobody is signed in until the start says so.
  useUserStore.setState({ user: null });
  return bridge;
}

beforeEach(() => {
  resetCloudCopies();
  dropped.length = 0;
  for (const d of fake.documents("historial")) d.userId = "gone";
  localStorage.removeItem(KNOWN_KEY);
  localStorage.removeItem(OUTBOX_KEY);
  useAccountStatus.setState({ offline: false, sessionEnded: false });
  useScreenStore.setState({ screen: "onboarding" });
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  fake.setDown(false);
  fake.setSilent(false);
  vi.restoreAllMocks();
});

describe("a start", () => {
  it.each`
    case                          | backend      | user     | offline  | ended    | kept
    ${"finds the session alive"}  | ${"answers"} | ${"Ana"} | ${false} | ${false} | ${true}
    ${"finds no session (401)"}   | ${"ended"}   | ${null}  | ${false} | ${true}  | ${false}
    ${"cannot reach the backend"} | ${"down"}    | ${"Ana"} | ${true}  | ${false} | ${true}
    ${"gets no answer in time"}   | ${"silent"}  | ${"Ana"} | ${true}  | ${false} | ${true}
  `("$case", async ({ backend, user, offline, ended, kept }) => {
    const { credentials } = await anaHere();
    if (backend === "ended") fake.endSessions(ana.$id);
    if (backend === "down") fake.setDown(true);
    if (backend === "silent") {
      fake.setSilent(true);
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    }
    const started = startAccount();
    if (backend === "silent") await vi.advanceTimersByTimeAsync(START_CHECK_LIMIT_MS);
    const { user: found, ended: endedNow } = await started;
    setSignedInUser(found);

    expect(found?.name ?? null).toBe(user);
    expect(endedNow).toBe(ended);
    expect(useAccountStatus.getState()).toEqual({ offline, sessionEnded: ended });
    expect(localOwner()).toBe(kept ? ana.$id : null);
    expect(localStorage.getItem(RECORDS)).toBe(kept ? "de Ana" : null);
    expect(local.has("g1")).toBe(kept);
    expect(credentials.has("varqo-github-token")).toBe(kept);
    if (ended) expect(useScreenStore.getState().screen).toBe("auth");
  });

  it("for a guest, a backend without a session changes nothing", async () => {
    await anaHere();
    setSignedInUser(null);
    fake.endSessions(ana.$id);
    expect(await startAccount()).toEqual({ user: null, ended: false });
    expect(useAccountStatus.getState().sessionEnded).toBe(false);
  });

  it("offline keeps the account's edits, which go once the backend answers again", async () => {
    await anaHere();
    fake.setDown(true);
    const { user } = await startAccount();
    setSignedInUser(user);
    local.set("g2", entry("g2", "Sin red"));
    await queueCloudWrite("history", ana.$id, "g2").catch(() => {});
    await vi.waitFor(() => expect(outbox()).toEqual([expect.objectContaining({ key: "g2" })]));

    fake.setDown(false);
    await vi.waitFor(() => expect(useAccountStatus.getState().offline).toBe(false), {
      timeout: 8000,
    });
    await sendCopiesOf(ana.$id);
    expect(cloudTitles()).toMatchObject({ g2: "Sin red" });
    expect(useUserStore.getState().user).toMatchObject({ $id: ana.$id, name: "Ana" });
  });
});

describe("a session that ends while the account is in use", () => {
  it.each`
    record                          | key
    ${"a new record"}               | ${"g3"}
    ${"a record seen in the cloud"} | ${"g1"}
  `(
    "ends the account here when a copy of $record finds the session gone, keeping the copy",
    async ({ key }) => {
      const { credentials } = await anaHere();
      setSignedInUser({ $id: ana.$id, name: "Ana", email: ana.email });
      if (key === "g1") {
        fake.addDocument(
          "historial",
          { userId: ana.$id, entryId: "g1", title: "Pedidos", timestamp: 1, data: "{}" },
          ana.$id,
        );
        await listCloudRecordsSeen("history", ana.$id);
      }
      fake.endSessions(ana.$id);
      local.set(key, entry(key, "Sin sesión"));
      await queueCloudWrite("history", ana.$id, key).catch(() => {});
      await vi.waitFor(() => expect(useScreenStore.getState().screen).toBe("auth"));
      expect(useUserStore.getState().user).toBeNull();

      expect(useAccountStatus.getState().sessionEnded).toBe(true);
      expect(credentials.has("varqo-github-token")).toBe(false);
      expect(localStorage.getItem(RECORDS)).toBeNull();
      expect(dropped).toEqual([]);
      expect(outbox()).toEqual([
        expect.objectContaining({ key, data: expect.objectContaining({ title: "Sin sesión" }) }),
      ]);
      // Not tried again and again.
      const tries = fake.answered.length;
      await new Promise((r) => setTimeout(r, 2500));
      expect(fake.answered.length).toBe(tries);

      // The account's next session sends it.
      await signInWithEmail(ana.email, password);
      setSignedInUser({ $id: ana.$id, name: "Ana", email: ana.email });
      await sendCopiesOf(ana.$id);
      expect(cloudTitles()).toMatchObject({ [key]: "Sin sesión" });
    },
  );

  it("a list read without a live session proves no deletion", async () => {
    await anaHere();
    setSignedInUser({ $id: ana.$id, name: "Ana", email: ana.email });
    fake.addDocument(
      "historial",
      { userId: ana.$id, entryId: "g1", title: "Pedidos", timestamp: 1, data: "{}" },
      ana.$id,
    );
    localStorage.setItem(KNOWN_KEY, JSON.stringify({ [ana.$id]: { history: ["g1"] } }));
    fake.endSessions(ana.$id);
    // The backend answers a guest's list with nothing at all.
    expect(await listCloudRecordsSeen("history", ana.$id)).toEqual([]);
    expect(dropped).toEqual([]);
    // The session is gone: the account leaves as when a copy is refused, and
    // its next session finds the record in its cloud again.
    await vi.waitFor(() => expect(useAccountStatus.getState().sessionEnded).toBe(true));
    await signInWithEmail(ana.email, password);
    setSignedInUser({ $id: ana.$id, name: "Ana", email: ana.email });
    expect(historyEntriesOf(await listCloudRecordsSeen("history", ana.$id))).toHaveLength(1);
  });
});

it("this machine's unsent changes win over the cloud's list", async () => {
  await anaHere();
  setSignedInUser({ $id: ana.$id, name: "Ana", email: ana.email });
  for (const id of ["k1", "k2"])
    fake.addDocument(
      "historial",
      {
        userId: ana.$id,
        entryId: id,
        title: "Nube",
        timestamp: 1,
        data: JSON.stringify(entry(id, "Nube")),
      },
      ana.$id,
    );
  fake.setDown(true);
  local.set("k1", entry("k1", "Editado sin red"));
  await queueCloudWrite("history", ana.$id, "k1").catch(() => {});
  await queueCloudDelete("history", ana.$id, "k2").catch(() => {});
  // The backend answers again before the copies' next try.
  fake.setDown(false);
  const listed = historyEntriesOf(await listCloudRecordsSeen("history", ana.$id));
  expect(listed.map((e) => [e.id, e.title])).toEqual([["k1", "Editado sin red"]]);
  await sendCopiesOf(ana.$id);
  expect(cloudTitles()).toMatchObject({ k1: "Editado sin red" });
  expect(cloudTitles()).not.toHaveProperty("k2");
});

it("signing out with the backend away keeps an edit that waited for a pause", async () => {
  await anaHere();
  setSignedInUser({ $id: ana.$id, name: "Ana", email: ana.email });
  fake.setDown(true);
  waitingEdit = entry("g4", "Último cambio");
  await leaveAccount();
  expect(outbox()).toEqual([
    expect.objectContaining({
      key: "g4",
      data: expect.objectContaining({ title: "Último cambio" }),
    }),
  ]);
  fake.setDown(false);
});

it("an offline account that signs out leaves no offline word for the guest", async () => {
  await anaHere();
  fake.setDown(true);
  const { user } = await startAccount();
  setSignedInUser(user);
  expect(useAccountStatus.getState().offline).toBe(true);
  await leaveAccount();
  expect(useAccountStatus.getState().offline).toBe(false);
  fake.setDown(false);
});
