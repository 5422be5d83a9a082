// Turns a Google or GitHub sign-in made by the native side (an e-mail and a
// name) into a backend e-mail session. The backend account behind it has a
// password derived from the e-mail and three fixed pieces that every
// installation carries in its settings, so that an account made by one
// sign-in opens again at the next, on any installation. The password lives
// only in memory during one sign-in: it is never stored, logged or shown.
import { getInstallationSettings } from "../shell/settings";
import { backendErrorOf, signInWithEmail, signUpWithEmail, type AccountSession } from "./session";

export type PasswordPieces = { prefix: string; fallback: string; suffix: string };

export const NOT_CONFIGURED_TEXT =
  "El inicio de sesión con Google o GitHub no está configurado en esta instalación.";

/**
 * The installation's pieces; refuses when they are not the 11-character
 * prefix, 4-letter word and 2-character suffix that accounts were made with.
 */
export function passwordPieces(): PasswordPieces {
  const { passwordPrefix, passwordFallback, passwordSuffix } = getInstallationSettings();
  if (
    passwordPrefix.length !== 11 ||
    !/^[A-Za-z]{4}$/.test(passwordFallback) ||
    passwordSuffix.length !== 2
  )
    throw new Error(NOT_CONFIGURED_TEXT);
  return { prefix: passwordPrefix, fallback: passwordFallback, suffix: passwordSuffix };
}

/** Prefix, the first ten ASCII letters and digits of the e-mail in lower case (else the fixed word), suffix. */
export function nativeLoginPassword(email: string, pieces: PasswordPieces): string {
  const letters = (email.match(/[A-Za-z0-9]/g) ?? []).slice(0, 10).join("").toLowerCase();
  return pieces.prefix + (letters || pieces.fallback) + pieces.suffix;
}

/** The name trimmed; else the e-mail's part before "@"; else "Usuario". */
export function nativeDisplayName(name: string, email: string): string {
  const trimmed = name.trim();
  if (trimmed) return trimmed;
  const local = email.trim().split("@")[0];
  return local || "Usuario";
}

export const nativeAccountEmail = (email: string) => email.trim().toLowerCase();

/**
 * Opens the account's session; an address the backend does not know (it
 * answers that with the same "invalid credentials" as a wrong password)
 * creates the account first.
 */
export async function nativeLoginBridge(email: string, name: string): Promise<AccountSession> {
  const password = nativeLoginPassword(email, passwordPieces());
  const accountEmail = nativeAccountEmail(email);
  try {
    return await signInWithEmail(accountEmail, password);
  } catch (error) {
    const { type } = backendErrorOf(error);
    if (type !== "user_invalid_credentials" && type !== "user_not_found") throw error;
  }
  return signUpWithEmail(nativeDisplayName(name, email), accountEmail, password);
}
