// Cloud copies against the fake backend, through the real SDK, with each
// answer delayed a little so that overlapping calls really overlap.
import {
  CLOUD_TEXT_LIMITS,
  deleteCloudHistory,
  deleteCloudMockApi,
  listCloudHistory,
  listCloudMockApis,
  upsertCloudHistory,
  upsertCloudMockApi,
  type CloudHistoryEntry,
} from "./cloud";
import { getCurrentUser, signInWithEmail, signOut } from "./session";

const fake = await vi.hoisted(async () => {
  const { startAccountBackend } = await import("./testing");
  return startAccountBackend({ latencyMs: 15 });
});
afterAll(() => fake.close());

const password = "clave-segura";
const ana = fake.addUser({ email: "ana@example.com", password, name: "Ana" });
const beto = fake.addUser({ email: "beto@example.com", password, name: "Beto" });

async function signInAs(user: { email: string }) {
  if (await getCurrentUser()) await signOut();
  await signInWithEmail(user.email, password);
}

const entry = (id: string, over: Partial<CloudHistoryEntry> & Record<string, unknown> = {}) => ({
  id,
  title: "Usuarios",
  url: "https://api.example.com",
  timestamp: 1_700_000_000_000,
  methodCount: 1,
  nodes: [{ id, type: "url", data: { title: "Usuarios" } }],
  edges: [],
  ...over,
});

const mine = (collection: string, userId: string) =>
  fake.documents(collection).filter((d) => d.userId === userId);

describe("history", () => {
  beforeEach(() => signInAs(ana));

  it("creates one document per entry with the owner's four permissions, then updates it in place", async () => {
    await upsertCloudHistory(ana.$id, entry("h1"));
    const [created] = mine("historial", ana.$id);
    const { $permissions, userId, entryId, title, url, timestamp, methodCount, data } = created;
    expect($permissions).toEqual(
      ["read", "write", "update", "delete"].map((a) => `${a}("user:${ana.$id}")`),
    );
    expect({ userId, entryId, title, url, timestamp, methodCount }).toEqual({
      userId: ana.$id,
      entryId: "h1",
      title: "Usuarios",
      url: "https://api.example.com",
      timestamp: 1_700_000_000_000,
      methodCount: 1,
    });
    expect(JSON.parse(data as string)).toEqual(entry("h1"));

    await upsertCloudHistory(
      ana.$id,
      entry("h1", { title: "Clientes", timestamp: 1_700_000_000_001 }),
    );
    const after = mine("historial", ana.$id).filter((d) => d.entryId === "h1");
    expect(after).toHaveLength(1);
    expect(after[0]).toMatchObject({ $id: created.$id, title: "Clientes", $permissions });
    expect(await listCloudHistory(ana.$id)).toEqual([
      expect.objectContaining({ id: "h1", title: "Clientes" }),
    ]);
    await deleteCloudHistory(ana.$id, "h1");
  });

  it("lists the newest 20 of 25, newest first", async () => {
    const stamps = Array.from({ length: 25 }, (_, i) => 1_000 + ((i * 7) % 25));
    for (const [i, timestamp] of stamps.entries())
      fake.addDocument(
        "historial",
        { userId: ana.$id, entryId: `n${i}`, timestamp, data: JSON.stringify({ timestamp }) },
        ana.$id,
      );
    const listed = await listCloudHistory(ana.$id);
    expect(listed.map((e) => e.timestamp)).toEqual(Array.from({ length: 20 }, (_, i) => 1_024 - i));
    for (let i = 0; i < 25; i++) await deleteCloudHistory(ana.$id, `n${i}`);
    expect(mine("historial", ana.$id)).toEqual([]);
  });

  it("lists an entry without data as its id alone, and leaves out (and logs) a damaged one", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const doc = (entryId: string, timestamp: number, data?: string) =>
      fake.addDocument("historial", { userId: ana.$id, entryId, timestamp, data }, ana.$id);
    doc("sin-datos", 3);
    doc("dañada", 2, "{no es json");
    doc("sana", 1, JSON.stringify({ id: "otra", title: "Sana" }));

    expect(await listCloudHistory(ana.$id)).toEqual([
      { id: "sin-datos" },
      { id: "sana", title: "Sana" },
    ]);
    expect(errors).toHaveBeenCalledWith(
      expect.stringMatching(/^\[varqo\] .*dañada/),
      expect.anything(),
    );
    errors.mockRestore();
    for (const id of ["sin-datos", "dañada", "sana"]) await deleteCloudHistory(ana.$id, id);
  });

  it("deleting an entry that has no document sends no delete", async () => {
    const before = fake.answered.length;
    await deleteCloudHistory(ana.$id, "nunca-guardada");
    expect(fake.answered.slice(before)).toEqual([
      "GET /v1/databases/varqo_db/collections/historial/documents 200",
    ]);
  });

  it("overlapping writes of one entry leave one document holding the last of them", async () => {
    const writes = Array.from({ length: 8 }, (_, i) =>
      upsertCloudHistory(ana.$id, entry("tecleo", { title: "Usuarios".slice(0, i + 1) })),
    );
    await Promise.all(writes);
    const docs = mine("historial", ana.$id).filter((d) => d.entryId === "tecleo");
    expect(docs).toHaveLength(1);
    expect(docs[0].title).toBe("Usuarios");

    // A delete behind writes still in flight is the last word.
    const last = [
      upsertCloudHistory(ana.$id, entry("tecleo", { title: "x" })),
      upsertCloudHistory(ana.$id, entry("nueva")),
      deleteCloudHistory(ana.$id, "tecleo"),
      deleteCloudHistory(ana.$id, "nueva"),
    ];
    await Promise.all(last);
    expect(mine("historial", ana.$id)).toEqual([]);
  });

  it("leaves answers out of an entry too large for the cloud, and refuses one that still is", async () => {
    const big = "x".repeat(CLOUD_TEXT_LIMITS.record);
    const node = (data: Record<string, unknown>) => ({ id: "m", type: "method", data });
    await upsertCloudHistory(
      ana.$id,
      entry("grande", {
        title: "t".repeat(CLOUD_TEXT_LIMITS.title + 5),
        nodes: [node({ method: "GET", response: { body: big }, responses: [{ body: big }] })],
      }),
    );
    const [stored] = await listCloudHistory(ana.$id);
    expect(stored.nodes).toEqual([node({ method: "GET" })]);
    expect(mine("historial", ana.$id)[0].title).toHaveLength(CLOUD_TEXT_LIMITS.title);

    const before = fake.hits.length;
    await expect(
      upsertCloudHistory(ana.$id, entry("grande", { nodes: [node({ body: big })] })),
    ).rejects.toThrow(/ocupa \d+ caracteres y la nube admite 1000000/);
    expect(fake.hits).toHaveLength(before);
    await deleteCloudHistory(ana.$id, "grande");
  });
});

const config = (id: string, name = "Usuarios") => ({
  id,
  name,
  methods: ["GET"],
  fields: [],
  pinned: false,
  path: "users",
  method: "GET",
  statusCode: 200,
  responseBody: "[]",
  responseHeaders: [],
  delayMs: 0,
  methodBodies: {},
  sampleData: [],
  port: 30001,
  isRunning: true,
  serverId: "mock_1",
});

describe("mock APIs", () => {
  it("are copied, listed as stored, updated in place and deleted", async () => {
    await signInAs(ana);
    await upsertCloudMockApi(ana.$id, config("api-1"));
    await upsertCloudMockApi(ana.$id, config("api-2"));
    await upsertCloudMockApi(ana.$id, config("api-1", "Clientes"));
    const docs = mine("mock_apis", ana.$id);
    expect(docs.map((d) => d.apiId)).toEqual(["api-1", "api-2"]);
    expect(docs[0].$permissions).toHaveLength(4);
    expect(await listCloudMockApis(ana.$id)).toEqual([
      config("api-1", "Clientes"),
      config("api-2"),
    ]);
    await deleteCloudMockApi(ana.$id, "api-1");
    await deleteCloudMockApi(ana.$id, "api-2");
    expect(mine("mock_apis", ana.$id)).toEqual([]);
  });
});

describe("another user's documents", () => {
  it("are never listed, changed or deleted, even under the same key", async () => {
    await signInAs(ana);
    await upsertCloudHistory(ana.$id, entry("compartida", { title: "De Ana" }));
    await upsertCloudMockApi(ana.$id, { id: "api-x", name: "De Ana" });

    await signInAs(beto);
    expect(await listCloudHistory(beto.$id)).toEqual([]);
    // Asking by Ana's id does not help: the backend shows Beto only his own.
    expect(await listCloudHistory(ana.$id)).toEqual([]);
    expect(await listCloudMockApis(ana.$id)).toEqual([]);
    await upsertCloudHistory(beto.$id, entry("compartida", { title: "De Beto" }));
    await deleteCloudMockApi(beto.$id, "api-x");
    await expect(upsertCloudHistory(ana.$id, entry("intrusa"))).rejects.toMatchObject({
      code: 401,
      type: "user_unauthorized",
    });

    const history = fake.documents("historial").filter((d) => d.entryId === "compartida");
    expect(history.map((d) => [d.userId, d.title])).toEqual([
      [ana.$id, "De Ana"],
      [beto.$id, "De Beto"],
    ]);
    expect(mine("mock_apis", ana.$id)).toHaveLength(1);

    await signOut();
    await expect(upsertCloudHistory(beto.$id, entry("invitado"))).rejects.toMatchObject({
      code: 401,
    });
  });
});

describe("a document another user planted under this user's id", () => {
  beforeEach(async () => {
    await signInAs(ana);
    for (const { id } of await listCloudHistory(ana.$id)) await deleteCloudHistory(ana.$id, id);
    for (const { id } of await listCloudMockApis(ana.$id))
      await deleteCloudMockApi(ana.$id, String(id));
  });

  it("is never listed and does not stand in the way of the user's own copy", async () => {
    // Beto writes Ana's id into documents readable by anyone, under keys Ana uses.
    const planted = [`read("any")`, `update("user:${beto.$id}")`, `delete("user:${beto.$id}")`];
    fake.addDocument(
      "historial",
      {
        userId: ana.$id,
        entryId: "g-plantada",
        title: "Trampa",
        timestamp: 9e12,
        data: JSON.stringify({ title: "Trampa" }),
      },
      beto.$id,
      planted,
    );
    fake.addDocument(
      "mock_apis",
      { userId: ana.$id, apiId: "api-plantada", config: JSON.stringify({ id: "api-plantada" }) },
      beto.$id,
      planted,
    );
    expect(await listCloudHistory(ana.$id)).toEqual([]);
    expect(await listCloudMockApis(ana.$id)).toEqual([]);

    await upsertCloudHistory(ana.$id, entry("g-plantada", { title: "De Ana" }));
    await upsertCloudMockApi(ana.$id, config("api-plantada", "De Ana"));
    expect(await listCloudHistory(ana.$id)).toEqual([
      expect.objectContaining({ id: "g-plantada", title: "De Ana" }),
    ]);
    expect(await listCloudMockApis(ana.$id)).toEqual([config("api-plantada", "De Ana")]);
    const byTitle = fake
      .documents("historial")
      .filter((d) => d.entryId === "g-plantada")
      .map((d) => d.title);
    expect(byTitle.sort()).toEqual(["De Ana", "Trampa"]);

    await deleteCloudHistory(ana.$id, "g-plantada");
    await deleteCloudMockApi(ana.$id, "api-plantada");
    expect(fake.documents("historial").filter((d) => d.entryId === "g-plantada")).toHaveLength(1);
  });

  it("cannot crowd the user's own out of the list", async () => {
    await upsertCloudHistory(ana.$id, entry("propia", { timestamp: 1 }));
    for (let i = 0; i < 150; i++)
      fake.addDocument(
        "historial",
        { userId: ana.$id, entryId: `p${i}`, timestamp: 1e12 + i, data: "{}" },
        beto.$id,
        [`read("any")`],
      );
    expect((await listCloudHistory(ana.$id)).map((e) => e.id)).toEqual(["propia"]);
    await deleteCloudHistory(ana.$id, "propia");
  });
});
