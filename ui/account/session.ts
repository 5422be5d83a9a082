// The account functions over the page's one backend client: e-mail sign-in
// and sign-up, the session from a backend OAuth sign-in, the current account
// and sign-out. SDK errors pass through unless a function says otherwise.
import { ID, type Models } from "appwrite";
import { getInstallationSettings } from "../shell/settings";
import { isNetworkFailure, refusalCode } from "./accountErrors";
import { backend, type Backend } from "./backend";
import type { AccountUser } from "./userStore";

export type AccountSession = Models.Session;

export const NO_BACKEND_TEXT = "No hay servidor de cuentas configurado";
export const ALREADY_REGISTERED_TEXT =
  "Este correo ya está registrado con otra contraseña. Iniciá sesión con tu correo y contraseña.";
export const CREATED_UNVERIFIED_TEXT =
  "Cuenta creada. Revisá tu correo para verificar la cuenta antes de iniciar sesión.";

function requireBackend(): Backend {
  if (!backend) throw new Error(NO_BACKEND_TEXT);
  return backend;
}

/** The SDK's `code` and `type` of a backend refusal, when the error has them. */
export function backendErrorOf(error: unknown): { code?: number; type?: string } {
  if (typeof error !== "object" || error === null) return {};
  const { code, type } = error as { code?: unknown; type?: unknown };
  return {
    code: typeof code === "number" ? code : undefined,
    type: typeof type === "string" ? type : undefined,
  };
}

// The SDK keeps a copy of the session secret in local storage ("fallback
// cookie", readable by every script of the page) for browsers that refuse
// the backend's cookie. The shell keeps that cookie, persistently; so once
// the cookie alone is seen to carry the session, the copy goes.
const FALLBACK_KEY = "cookieFallback";

function takeFallback(): string | null {
  try {
    const value = localStorage.getItem(FALLBACK_KEY);
    localStorage.removeItem(FALLBACK_KEY);
    return value;
  } catch {
    return null;
  }
}

async function preferCookieSession({ account }: Backend): Promise<void> {
  const fallback = takeFallback();
  if (fallback === null) return;
  try {
    await account.get();
  } catch {
    // No cookie reached the backend: the copy is the session, keep it.
    try {
      localStorage.setItem(FALLBACK_KEY, fallback);
    } catch {
      // Without local storage the SDK has no copy to use either.
    }
  }
}

async function opened(b: Backend, session: AccountSession): Promise<AccountSession> {
  await preferCookieSession(b);
  return session;
}

/** Opens an e-mail/password session. */
export async function signInWithEmail(email: string, password: string): Promise<AccountSession> {
  const b = requireBackend();
  return opened(b, await b.account.createEmailPasswordSession({ email, password }));
}

/**
 * Creates the account, then opens its session. An address the backend
 * already knows, and every other refusal of the data (400), give one text;
 * a refused session after a good creation gives another.
 */
export async function signUpWithEmail(
  name: string,
  email: string,
  password: string,
): Promise<AccountSession> {
  const b = requireBackend();
  try {
    await b.account.create({ userId: ID.unique(), email, password, name });
  } catch (error) {
    const { code, type } = backendErrorOf(error);
    if (code === 409 || code === 400 || type === "user_already_exists")
      throw new Error(ALREADY_REGISTERED_TEXT);
    throw error;
  }
  try {
    return await signInWithEmail(email, password);
  } catch {
    throw new Error(CREATED_UNVERIFIED_TEXT);
  }
}

/** Opens a session from the pair that the backend's own OAuth sign-in handed out. */
export async function createOAuthSession(userId: string, secret: string): Promise<AccountSession> {
  const b = requireBackend();
  return opened(b, await b.account.createSession({ userId, secret }));
}

/**
 * Where the backend's OAuth2 sign-in comes back to. The login window takes
 * the backend's redirect there before anything loads, so nothing needs to
 * listen on it; the state, drawn anew for each sign-in, makes an address
 * that nobody else can send the window to.
 */
export const SIGN_IN_RETURN_BASE = "http://localhost/varqo-sign-in";

export type SignInReturn = { success: string; failure: string };

export function signInReturn(state: string): SignInReturn {
  const query = "?state=" + encodeURIComponent(state);
  return {
    success: SIGN_IN_RETURN_BASE + "/success" + query,
    failure: SIGN_IN_RETURN_BASE + "/failure" + query,
  };
}

const STATE_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

/** 16 letters and digits from the system's random source (62 × 4 = 248 fits a byte fairly). */
export function drawSignInState(): string {
  let state = "";
  while (state.length < 16) {
    const [byte] = crypto.getRandomValues(new Uint8Array(1));
    if (byte < 248) state += STATE_LETTERS[byte % 62];
  }
  return state;
}

/**
 * The backend's OAuth2 token address for `provider`: the backend sends the
 * login window on to `returns.success` with `userId` and a one-time `secret`
 * added, from which `createOAuthSession` opens the session, or to
 * `returns.failure` with `error`.
 */
export function buildOAuthTokenUrl(provider: string, returns: SignInReturn): string {
  const { backendEndpoint, backendProject } = getInstallationSettings();
  return (
    backendEndpoint +
    "/account/tokens/oauth2/" +
    encodeURIComponent(provider) +
    "?project=" +
    encodeURIComponent(backendProject) +
    "&success=" +
    encodeURIComponent(returns.success) +
    "&failure=" +
    encodeURIComponent(returns.failure)
  );
}

/** The backend's current account, or null after any failure; never rejects. */
export async function getCurrentUser(): Promise<AccountUser | null> {
  if (!backend) return null;
  try {
    return await backend.account.get();
  } catch {
    return null;
  }
}

/**
 * What the backend says of this machine's session: its account, no session
 * at all (it answered 401), or nothing in time (no network, a time-out, a
 * failing backend), which says nothing about the session.
 */
export type AccountCheck =
  { kind: "user"; user: AccountUser } | { kind: "none" } | { kind: "unreachable" };

export const START_CHECK_LIMIT_MS = 8_000;

export async function checkAccount(limitMs = START_CHECK_LIMIT_MS): Promise<AccountCheck> {
  if (!backend) return { kind: "none" };
  const { account } = backend;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<AccountCheck>((resolve) => {
    timer = setTimeout(() => resolve({ kind: "unreachable" }), limitMs);
  });
  const asked = account.get().then(
    (user): AccountCheck => ({ kind: "user", user }),
    (error): AccountCheck =>
      refusalCode(error) === 401 && !isNetworkFailure(error)
        ? { kind: "none" }
        : { kind: "unreachable" },
  );
  try {
    return await Promise.race([asked, late]);
  } finally {
    clearTimeout(timer);
  }
}

/** Ends the backend session "current"; rejects when that fails. */
export async function signOut(): Promise<void> {
  await endSession("current");
}

/** Ends one session of the signed-in account, "current" or by its id. */
export async function endSession(sessionId: string): Promise<void> {
  const b = requireBackend();
  await b.account.deleteSession({ sessionId });
  if (sessionId === "current") takeFallback();
}

/** Forgets the SDK's copy of a session that has ended (or was never there). */
export function forgetSessionCopy(): void {
  takeFallback();
}

/**
 * The provider's access token that the backend keeps with the current
 * session, when it hands one out (some backends keep it to themselves).
 */
export async function currentProviderToken(provider: string): Promise<string | null> {
  const b = requireBackend();
  const session = await b.account.getSession({ sessionId: "current" });
  return session.provider === provider && session.providerAccessToken
    ? session.providerAccessToken
    : null;
}
