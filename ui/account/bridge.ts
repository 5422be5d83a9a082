// Records of the native sign-in commands, and the time the page gives them.

/** The answer of `login_with_github` and `login_with_google`. */
export type LoginOutput = { email: string; name: string; accessToken: string };

/** The answer of `start_oauth_webview` and `wait_oauth_callback`: a backend session pair. */
export type OAuthCallbackOutput = { userId: string; secret: string };

/**
 * The sign-in commands wait up to 180 s for the person in the browser or the
 * login window, then send at most three requests of at most 30 s each. The
 * page waits longer than all of that, so it always gets the command's own
 * answer (its time-out text included), never "invoke timeout: ".
 */
export const SIGN_IN_INVOKE_LIMIT_MS = (180 + 3 * 30 + 30) * 1000;

/** What `start_oauth_webview` answers when its login window was closed or given up. */
export const SIGN_IN_CANCELLED_TEXT = "Inicio de sesión cancelado";

/** The credential under which the GitHub sign-in's access token is kept. */
export const GITHUB_TOKEN = "varqo-github-token";
