// The account functions over the page's one backend client: e-mail sign-in
// and sign-up, the session from a backend OAuth sign-in, the current account
// and sign-out. SDK errors pass through unless a function says otherwise.
import { ID, type Models } from "appwrite";
import { getInstallationSettings } from "../shell/settings";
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

/** The backend's OAuth2 address for `provider`, coming back to the loopback `port`. */
export function buildOAuthSessionUrl(provider: string, port: number): string {
  const { backendEndpoint, backendProject } = getInstallationSettings();
  return (
    backendEndpoint +
    "/account/sessions/oauth2/" +
    provider +
    "?project=" +
    backendProject +
    "&redirect=" +
    encodeURIComponent("http://127.0.0.1:" + port + "/callback")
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
