import {
  nativeAccountEmail,
  nativeDisplayName,
  nativeLoginBridge,
  nativeLoginPassword,
  NOT_CONFIGURED_TEXT,
} from "./nativeLogin";
import { ALREADY_REGISTERED_TEXT, getCurrentUser, signOut, signUpWithEmail } from "./session";
import { TEST_PIECES } from "./testing";

const fake = await vi.hoisted(async () => {
  const { startAccountBackend } = await import("./testing");
  return startAccountBackend();
});
afterAll(() => fake.close());

const { prefix, fallback, suffix } = TEST_PIECES;

describe("the native-login password", () => {
  it.each([
    ["ana@example.com", "anaexample"],
    ["Ana.Maria-99@X.io", "anamaria99"],
    ["  ANA@EXAMPLE.COM ", "anaexample"],
    ["ñandú@ü.de", "andde"],
    ["a@b", "ab"],
    ["@.-_+", fallback],
    ["", fallback],
  ])("%j takes %j between the fixed pieces", (email, middle) => {
    expect(nativeLoginPassword(email, TEST_PIECES)).toBe(prefix + middle + suffix);
  });

  it("is 17 characters with the fixed word and 23 with ten or more letters and digits", () => {
    expect(nativeLoginPassword("¿?", TEST_PIECES)).toHaveLength(17);
    expect(nativeLoginPassword("abcdefghijklmnop@example.com", TEST_PIECES)).toHaveLength(23);
  });

  it("is the same for addresses that differ in case and surrounding blanks", () => {
    expect(nativeLoginPassword(" Ana@Example.com", TEST_PIECES)).toBe(
      nativeLoginPassword("ana@example.com", TEST_PIECES),
    );
    expect(nativeAccountEmail(" Ana@Example.com ")).toBe("ana@example.com");
  });
});

it.each([
  ["  Ana María ", "ana@example.com", "Ana María"],
  ["", "ana.m@example.com", "ana.m"],
  ["   ", "sin-arroba", "sin-arroba"],
  ["", "@example.com", "Usuario"],
  ["", "", "Usuario"],
])("the display name of %j and %j is %j", (name, email, shown) => {
  expect(nativeDisplayName(name, email)).toBe(shown);
});

describe("nativeLoginBridge against the backend", () => {
  beforeEach(async () => {
    if (await getCurrentUser()) await signOut();
  });

  it("creates the account at the first sign-in and opens the same one afterwards", async () => {
    // The backend answers an unknown address as it answers a wrong password.
    await nativeLoginBridge(" Dora@Example.com", "");
    const user = await getCurrentUser();
    expect(user).toMatchObject({ email: "dora@example.com", name: "Dora" });
    expect(fake.answered).toContain("POST /v1/account/sessions/email 401");

    await signOut();
    await nativeLoginBridge("dora@example.com", "Dora Nueva");
    expect((await getCurrentUser())?.$id).toBe(user?.$id);
    expect(fake.users().filter((u) => u.email === "dora@example.com")).toHaveLength(1);
  });

  it("gives the 'already registered' text for an address signed up with its own password", async () => {
    await signUpWithEmail("Eva", "eva@example.com", "su-propia-clave");
    await signOut();
    await expect(nativeLoginBridge("eva@example.com", "Eva")).rejects.toThrow(
      ALREADY_REGISTERED_TEXT,
    );
    expect(await getCurrentUser()).toBeNull();
  });

  it("passes other refusals on without creating anything", async () => {
    const created = fake.users().length;
    fake.addUser({ email: "fede@example.com", password: "x".repeat(20) });
    // A session is open: the backend refuses another one.
    await nativeLoginBridge("gus@example.com", "Gus");
    await expect(nativeLoginBridge("fede@example.com", "Fede")).rejects.toMatchObject({
      type: "user_session_already_exists",
    });
    expect(fake.users()).toHaveLength(created + 2);
  });

  it("refuses, sending nothing, when the installation lacks the password pieces", async () => {
    vi.resetModules();
    window.__VARQO_SETTINGS__ = { ...window.__VARQO_SETTINGS__, passwordPrefix: "" };
    const bare = await import("./nativeLogin");
    const before = fake.hits.length;
    await expect(bare.nativeLoginBridge("hola@example.com", "")).rejects.toThrow(
      NOT_CONFIGURED_TEXT,
    );
    expect(fake.hits).toHaveLength(before);
  });
});
