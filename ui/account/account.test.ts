// The account functions against the fake backend, through the real SDK.
import {
  ALREADY_REGISTERED_TEXT,
  buildOAuthTokenUrl,
  createOAuthSession,
  CREATED_UNVERIFIED_TEXT,
  currentProviderToken,
  drawSignInState,
  getCurrentUser,
  signInReturn,
  signInWithEmail,
  signOut,
  signUpWithEmail,
} from "./session";
import { walkLoginWindow } from "./testing";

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

describe("the backend's own OAuth2 sign-in, by its token road", () => {
  it("builds the token address with its return addresses encoded", () => {
    const state = drawSignInState();
    expect(state).toMatch(/^[A-Za-z0-9]{16}$/);
    expect(drawSignInState()).not.toBe(state);
    expect(buildOAuthTokenUrl("github", signInReturn("S1"))).toBe(
      `${fake.endpoint}/account/tokens/oauth2/github?project=${fake.project}` +
        "&success=http%3A%2F%2Flocalhost%2Fvarqo-sign-in%2Fsuccess%3Fstate%3DS1" +
        "&failure=http%3A%2F%2Flocalhost%2Fvarqo-sign-in%2Ffailure%3Fstate%3DS1",
    );
  });

  it("opens a session from the pair the backend sends back, once, without the provider's token", async () => {
    fake.setProviderIdentity("github", { email: "Dani@Example.com", accessToken: "gho_dani" });
    const pair = await walkLoginWindow(buildOAuthTokenUrl("github", signInReturn("S2")));
    const dani = fake.userByEmail("dani@example.com")!;
    expect(pair.userId).toBe(dani.$id);

    const session = await createOAuthSession(pair.userId, pair.secret);
    expect(session).toMatchObject({
      userId: dani.$id,
      provider: "oauth2",
      providerAccessToken: "",
    });
    expect((await getCurrentUser())?.$id).toBe(dani.$id);
    // GitHub import then links GitHub on its own.
    expect(await currentProviderToken("github")).toBeNull();
    await signOut();
    await expect(createOAuthSession(pair.userId, pair.secret)).rejects.toMatchObject({
      code: 401,
      type: "user_invalid_token",
    });
  });

  it("comes back to the failure address with the provider's refusal", async () => {
    fake.setProviderIdentity("google", { error: "access_denied" });
    await expect(
      walkLoginWindow(buildOAuthTokenUrl("google", signInReturn("S3"))),
    ).rejects.toMatchObject({
      message:
        "El inicio de sesión no se completó: The google OAuth2 provider returned an error: access_denied",
    });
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
