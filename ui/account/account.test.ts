// The account functions against the fake backend, through the real SDK.
import {
  ALREADY_REGISTERED_TEXT,
  buildOAuthSessionUrl,
  createOAuthSession,
  CREATED_UNVERIFIED_TEXT,
  getCurrentUser,
  signInWithEmail,
  signOut,
  signUpWithEmail,
} from "./session";

const fake = await vi.hoisted(async () => {
  const { startAccountBackend } = await import("./testing");
  return startAccountBackend();
});
afterAll(() => fake.close());

const ana = fake.addUser({ email: "ana@example.com", password: "contraseña-1", name: "Ana" });

beforeEach(async () => {
  // Every test starts signed out.
  if (await getCurrentUser()) await signOut();
  localStorage.clear();
});

describe("signInWithEmail", () => {
  it("opens a session whose account is then the current one", async () => {
    const session = await signInWithEmail("ana@example.com", "contraseña-1");
    expect(session.userId).toBe(ana.$id);
    expect(await getCurrentUser()).toMatchObject({ $id: ana.$id, name: "Ana" });
    // Tests have no cookie jar: the SDK's own copy of the session is what works here.
    expect(localStorage.getItem("cookieFallback")).toContain(`a_session_${fake.project}`);
  });

  it.each([
    ["a wrong password", "ana@example.com", "otra-clave"],
    ["an unknown address", "nadie@example.com", "contraseña-1"],
  ])("passes the backend's refusal on for %s", async (_, email, password) => {
    await expect(signInWithEmail(email, password)).rejects.toMatchObject({
      code: 401,
      type: "user_invalid_credentials",
      message: "Invalid credentials. Please check the email and password.",
    });
    expect(await getCurrentUser()).toBeNull();
  });
});

describe("signUpWithEmail", () => {
  it("creates the account with its name and opens its session", async () => {
    await signUpWithEmail("Beto", "beto@example.com", "clave-segura");
    const user = await getCurrentUser();
    expect(user).toMatchObject({ name: "Beto", email: "beto@example.com" });
    expect(fake.userByEmail("beto@example.com")?.$id).toBe(user?.$id);
  });

  it.each([
    ["the address has an account (409)", "ana@example.com", "clave-segura"],
    ["the backend refuses the password (400)", "corta@example.com", "corta"],
    ["the backend refuses the address (400)", "sin-arroba", "clave-segura"],
  ])("gives the 'already registered' text when %s", async (_, email, password) => {
    const before = fake.users().length;
    await expect(signUpWithEmail("X", email, password)).rejects.toThrow(ALREADY_REGISTERED_TEXT);
    expect(fake.users()).toHaveLength(before);
  });

  it("keeps the new account when its session is refused, and says so", async () => {
    // The backend refuses a second session while one is open.
    await signInWithEmail("ana@example.com", "contraseña-1");
    await expect(signUpWithEmail("Caro", "caro@example.com", "clave-segura")).rejects.toThrow(
      CREATED_UNVERIFIED_TEXT,
    );
    expect(fake.userByEmail("caro@example.com")).toBeDefined();
    expect((await getCurrentUser())?.$id).toBe(ana.$id);
  });
});

it("signOut ends the session on the backend and forgets the SDK's copy of it", async () => {
  await signInWithEmail("ana@example.com", "contraseña-1");
  expect(fake.sessionCount(ana.$id)).toBe(1);
  await signOut();
  expect(fake.sessionCount(ana.$id)).toBe(0);
  expect(await getCurrentUser()).toBeNull();
  expect(localStorage.getItem("cookieFallback")).toBeNull();
  await expect(signOut()).rejects.toMatchObject({ code: 401 });
});

describe("the backend's own OAuth sign-in", () => {
  it("builds the session address with only the redirect encoded", () => {
    expect(buildOAuthSessionUrl("apple", 0)).toBe(
      `${fake.endpoint}/account/sessions/oauth2/apple?project=${fake.project}` +
        "&redirect=http%3A%2F%2F127.0.0.1%3A0%2Fcallback",
    );
  });

  it("opens a session from the pair it handed out, once", async () => {
    const secret = fake.issueToken(ana.$id);
    await createOAuthSession(ana.$id, secret);
    expect((await getCurrentUser())?.$id).toBe(ana.$id);
    await signOut();
    await expect(createOAuthSession(ana.$id, secret)).rejects.toMatchObject({ code: 401 });
  });
});

it("refuses everything but getCurrentUser without a configured backend", async () => {
  vi.resetModules();
  window.__VARQO_SETTINGS__ = { backendEndpoint: "" };
  const bare = await import("./session");
  await expect(bare.signInWithEmail("a@b.co", "x")).rejects.toThrow(bare.NO_BACKEND_TEXT);
  await expect(bare.signOut()).rejects.toThrow(bare.NO_BACKEND_TEXT);
  expect(await bare.getCurrentUser()).toBeNull();
});
