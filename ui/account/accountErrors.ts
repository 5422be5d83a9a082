// What the account backend's refusals and the network's failures mean, in
// the words the user reads. The backend answers in English with a stable
// `type`; the page shows a Spanish sentence for it and leaves the backend's
// own text to the console.
import { AppwriteException } from "appwrite";

export const UNREACHABLE_TEXT = "No se pudo conectar con el servidor de cuentas";

/**
 * A request that never got an answer: the SDK lets fetch's own TypeError
 * through ("Load failed" in WebKit, "Failed to fetch" elsewhere), and a call
 * cut at its time limit ends with a TimeoutError.
 */
export function isNetworkFailure(error: unknown): boolean {
  if (error instanceof TypeError) return true;
  if (error instanceof AppwriteException) return error.code === 0 && !error.type;
  const name = (error as { name?: unknown } | null)?.name;
  return name === "AbortError" || name === "TimeoutError";
}

/** The HTTP status of a backend refusal; 0 for anything else. */
export function refusalCode(error: unknown): number {
  return error instanceof AppwriteException ? error.code : 0;
}

/**
 * Whether a failed write may go through later as it is: the backend was not
 * reached, was busy or failing, or no longer knew the session (a sign-in
 * brings it back). Anything else is a refusal of the data itself.
 */
export function isPassingFailure(error: unknown): boolean {
  const code = refusalCode(error);
  return isNetworkFailure(error) || code === 401 || code === 408 || code === 429 || code >= 500;
}

const byType: Record<string, string> = {
  user_invalid_credentials: "Correo o contraseña incorrectos.",
  user_blocked: "Esta cuenta está bloqueada.",
  user_invalid_token: "El inicio de sesión no es válido o ya se usó. Volvé a intentarlo.",
  user_session_already_exists: "Ya hay una sesión abierta en este equipo.",
  user_email_not_whitelisted: "Este correo no tiene permitido el acceso.",
  user_password_recently_used: "Elegí una contraseña que no hayas usado hace poco.",
  user_password_personal_data: "La contraseña no puede contener tus datos personales.",
  password_personal_data: "La contraseña no puede contener tus datos personales.",
  password_recently_used: "Elegí una contraseña que no hayas usado hace poco.",
  general_rate_limit_exceeded: "Demasiados intentos. Esperá un momento y volvé a intentar.",
  general_unauthorized_scope: "La sesión ya no es válida. Iniciá sesión de nuevo.",
  user_unauthorized: "La sesión ya no es válida. Iniciá sesión de nuevo.",
  general_argument_invalid: "Los datos no son válidos: revisá el correo y la contraseña.",
  project_not_found:
    "El servidor de cuentas no reconoce el proyecto de esta instalación (revisá la configuración).",
  general_unknown_origin:
    "El servidor de cuentas no admite esta aplicación (falta registrar su plataforma web).",
};

/**
 * The sentence for a failure of the account backend. Texts of the page's own
 * (already Spanish) and a native command's `CommandError` message pass
 * through; `fallback` stands for anything without a text.
 */
export function accountErrorText(error: unknown, fallback: string): string {
  if (isNetworkFailure(error)) return UNREACHABLE_TEXT;
  if (error instanceof AppwriteException) {
    const known = byType[error.type];
    if (known) return known;
    if (error.code >= 500)
      return "El servidor de cuentas falló al responder. Probá de nuevo en un momento.";
    return "El servidor de cuentas rechazó la solicitud.";
  }
  if (typeof error === "string") return error || fallback;
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : fallback;
}
