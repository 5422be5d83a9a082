// The sign-in screen: Google and GitHub through the backend's own OAuth
// sign-in in a login window, e-mail and password in two modes, and the guest
// entry. An installation without a backend is for guests only.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { AppLogo } from "../shell/AppLogo";
import { writeCredential } from "../shell/credentials";
import { invokeWithTimeout } from "../shell/ipc";
import { accountErrorText } from "./accountErrors";
import { backend } from "./backend";
import { SESSION_ENDED_TEXT, useAccountStatus } from "./accountStart";
import {
  GITHUB_TOKEN,
  SIGN_IN_CANCELLED_TEXT,
  SIGN_IN_INVOKE_LIMIT_MS,
  type OAuthCallbackOutput,
} from "./bridge";
import { EyeIcon, EyeOffIcon, GithubMark, GoogleMark, MailIcon, PadlockIcon } from "../shell/icons";
import { setSignedInUser } from "./localOwner";
import {
  buildOAuthTokenUrl,
  createOAuthSession,
  currentProviderToken,
  drawSignInState,
  endSession,
  getCurrentUser,
  signInReturn,
  signInWithEmail,
  signUpWithEmail,
  START_CHECK_LIMIT_MS,
  type AccountSession,
} from "./session";
import { finishPendingSignOut } from "./signOut";

export interface LoginScreenProps {
  onSuccess: () => void;
}

type Mode = "signin" | "signup";

const tabs: [Mode, string][] = [
  ["signin", "Iniciar Sesión"],
  ["signup", "Crear Cuenta"],
];

const providers = [
  { id: "google", label: "Google", mark: <GoogleMark /> },
  { id: "github", label: "GitHub", mark: <GithubMark /> },
];

const labelOf = (provider: string) => providers.find((p) => p.id === provider)?.label ?? provider;

export const emailErrorText = (error: unknown) =>
  accountErrorText(error, "Error al iniciar sesión");

export const providerErrorText = (error: unknown) =>
  accountErrorText(error, "Error al iniciar sesión con el proveedor");

/**
 * GitHub import reads repositories with the GitHub token: the backend's
 * session carries it when the backend hands it out. Without it, the import
 * links GitHub on its own when it needs to.
 */
async function keepGithubToken(): Promise<void> {
  let token: string | null = null;
  try {
    token = await currentProviderToken("github");
  } catch (error) {
    console.error("[varqo] GitHub token of the session:", error);
  }
  if (token) await writeCredential(GITHUB_TOKEN, token);
}

/**
 * Opens the session of one provider sign-in: the backend's OAuth2 token
 * address in the login window, which the backend sends back to this
 * sign-in's return address with a user id and a one-time secret. Answers
 * null once the attempt was abandoned.
 */
export async function openProviderSession(
  provider: string,
  current: () => boolean,
): Promise<AccountSession | null> {
  const url = buildOAuthTokenUrl(provider, signInReturn(drawSignInState()));
  const pair = await invokeWithTimeout<OAuthCallbackOutput>(
    "start_oauth_webview",
    { url },
    SIGN_IN_INVOKE_LIMIT_MS,
  );
  if (!current()) return null;
  const session = await createOAuthSession(pair.userId, pair.secret);
  if (provider === "github") await keepGithubToken();
  return session;
}

/** A session opened after the person chose another way in is closed again. */
function abandon(session: AccountSession) {
  endSession(session.$id).catch((error) =>
    console.error("[varqo] close abandoned session:", error),
  );
}

/** The login window of a sign-in given up here closes, and its command answers at once. */
function closeLoginWindow() {
  invokeWithTimeout("cancel_oauth_webview").catch((error) =>
    console.error("[varqo] close login window:", error),
  );
}

/** Waits for an earlier sign-out to end its session, but not longer than a start would. */
function settlePendingSignOut(): Promise<unknown> {
  return Promise.race([
    finishPendingSignOut(),
    new Promise((resolve) => setTimeout(resolve, START_CHECK_LIMIT_MS)),
  ]);
}

const isCancelled = (failure: unknown) =>
  (failure as { message?: unknown } | null)?.message === SIGN_IN_CANCELLED_TEXT;

export function LoginScreen({ onSuccess }: LoginScreenProps) {
  const [mode, setMode] = useState<Mode>("signin");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [name, setName] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [error, setError] = useState("");
  const [loading, setLoading] = useState(false);
  // The provider whose login window is open, while its sign-in runs.
  const [waitingFor, setWaitingFor] = useState<string | null>(null);
  const sessionEnded = useAccountStatus((s) => s.sessionEnded);
  // Each sign-in is one attempt; another sign-in, "Cancelar" or entering as
  // a guest abandons the running one, and closes its login window.
  const attempt = useRef(0);
  const windowOpen = useRef(false);
  const giveUpWindow = () => {
    if (!windowOpen.current) return;
    windowOpen.current = false;
    closeLoginWindow();
  };
  useEffect(() => giveUpWindow, []);

  if (!backend) return <GuestOnlyScreen onSuccess={onSuccess} />;

  async function signIn(
    open: (current: () => boolean) => Promise<AccountSession | null>,
    errorText: (error: unknown) => string,
    provider: string | null,
  ) {
    giveUpWindow();
    const mine = ++attempt.current;
    const current = () => attempt.current === mine;
    setError("");
    setLoading(provider === null);
    setWaitingFor(provider);
    windowOpen.current = provider !== null;
    try {
      // An account signed out here while the backend was away still holds
      // its session there: no new one opens beside it.
      await settlePendingSignOut();
      const session = current() ? await open(current) : null;
      if (!session) return;
      const user = current() ? await getCurrentUser() : null;
      if (!current()) return abandon(session);
      if (user) setSignedInUser(user);
      onSuccess();
    } catch (failure) {
      console.error(provider ? "[varqo] OAuth error:" : "[varqo] sign-in:", failure);
      // Closing the login window is the person's own way of giving up.
      if (current() && !isCancelled(failure)) setError(errorText(failure));
    } finally {
      if (current()) {
        windowOpen.current = false;
        setLoading(false);
        setWaitingFor(null);
      }
    }
  }

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void signIn(
      () =>
        mode === "signin"
          ? signInWithEmail(email, password)
          : signUpWithEmail(name, email, password),
      emailErrorText,
      null,
    );
  };

  const withProvider = (provider: string) =>
    void signIn((current) => openProviderSession(provider, current), providerErrorText, provider);

  const cancelProvider = () => {
    attempt.current++;
    giveUpWindow();
    setWaitingFor(null);
  };

  const enterAsGuest = () => {
    attempt.current++;
    giveUpWindow();
    useAccountStatus.setState({ sessionEnded: false });
    onSuccess();
  };

  const switchMode = (next: Mode) => {
    setMode(next);
    setError("");
  };

  const providerButton =
    "flex h-10 flex-1 items-center short:h-9 justify-center gap-2 rounded-lg border border-zinc-200 bg-white text-sm font-medium text-zinc-800 transition-colors hover:bg-zinc-50 " +
    "disabled:cursor-wait disabled:opacity-50 dark:border-zinc-700 dark:bg-zinc-800 dark:text-zinc-100 dark:hover:bg-zinc-700";
  const tab = (active: boolean) =>
    "flex-1 rounded-md py-1.5 text-xs font-semibold transition-colors " +
    (active
      ? "bg-white text-zinc-900 shadow-tinted dark:bg-zinc-700 dark:text-zinc-50"
      : "text-zinc-500 hover:text-zinc-800 dark:text-zinc-400 dark:hover:text-zinc-200");
  const label = "mb-1 block text-xs font-medium text-zinc-600 dark:text-zinc-300";
  const input =
    "h-10 w-full rounded-lg border short:h-9 border-zinc-200 bg-white text-sm text-zinc-900 outline-none transition-colors placeholder:text-zinc-400 " +
    "focus:border-zinc-400 focus:ring-2 focus:ring-zinc-900/10 dark:border-zinc-700 dark:bg-zinc-950 dark:text-zinc-100 dark:placeholder:text-zinc-500 dark:focus:border-zinc-500 dark:focus:ring-white/10";

  return (
    <div className="flex min-h-screen items-center justify-center bg-zinc-50 px-6 py-4 short:py-2 dark:bg-zinc-950">
      <div className="flex w-full max-w-sm flex-col items-center">
        <div className="w-full rounded-2xl border border-zinc-200 bg-white px-7 py-6 shadow-tinted-md short:py-4 dark:border-zinc-800 dark:bg-zinc-900">
          <div className="flex flex-col items-center text-center">
            <AppLogo size={48} className="short:h-9 short:w-9" />
            <h1 className="mt-3 text-xl font-bold tracking-tight text-zinc-900 dark:text-zinc-100">
              {mode === "signin" ? "Bienvenido de vuelta" : "Creá tu cuenta"}
            </h1>
            <p className="mt-1 text-sm text-zinc-500 short:hidden dark:text-zinc-400">
              {mode === "signin" ? "Iniciá sesión para continuar" : "Registrate para empezar"}
            </p>
          </div>

          {sessionEnded && !error && (
            <div
              role="status"
              className="mt-4 rounded-lg border border-amber-200 short:mt-3 bg-amber-50 px-3 py-2 text-xs text-amber-800 dark:border-amber-900/60 dark:bg-amber-950/40 dark:text-amber-200"
            >
              {SESSION_ENDED_TEXT}
            </div>
          )}
          {error && (
            <div
              role="alert"
              className="mt-4 rounded-lg border border-red-200 short:mt-3 bg-red-50 px-3 py-2 text-xs text-red-700 dark:border-red-900/60 dark:bg-red-950/50 dark:text-red-300"
            >
              {error}
            </div>
          )}

          <div className="mt-4 flex gap-3 short:mt-3">
            {providers.map(({ id, label, mark }) => (
              <button
                key={id}
                type="button"
                className={providerButton}
                disabled={loading || waitingFor !== null}
                onClick={() => withProvider(id)}
              >
                {mark}
                {label}
              </button>
            ))}
          </div>
          {waitingFor && (
            <div
              role="status"
              className="mt-3 flex items-center justify-between gap-3 rounded-lg border border-zinc-200 bg-zinc-50 px-3 py-2 text-xs text-zinc-600 dark:border-zinc-700 dark:bg-zinc-800/60 dark:text-zinc-300"
            >
              <span>
                Completá el inicio de sesión con {labelOf(waitingFor)} en la otra ventana.
              </span>
              <button
                type="button"
                onClick={cancelProvider}
                className="shrink-0 rounded-md px-2 py-1 font-semibold text-zinc-900 hover:bg-zinc-200 dark:text-zinc-100 dark:hover:bg-zinc-700"
              >
                Cancelar
              </button>
            </div>
          )}

          <div className="my-4 flex items-center gap-3 short:my-2.5" aria-hidden="true">
            <span className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />
            <span className="text-[11px] font-medium uppercase tracking-wider text-zinc-400 dark:text-zinc-500">
              o con correo
            </span>
            <span className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />
          </div>

          <div role="tablist" className="flex gap-1 rounded-lg bg-zinc-100 p-1 dark:bg-zinc-800/70">
            {tabs.map(([id, label]) => (
              <button
                key={id}
                type="button"
                role="tab"
                aria-selected={mode === id}
                className={tab(mode === id)}
                onClick={() => switchMode(id)}
              >
                {label}
              </button>
            ))}
          </div>

          <form className="mt-3 flex flex-col gap-2.5 short:gap-2" onSubmit={submit}>
            {mode === "signup" && (
              <div>
                <label htmlFor="login-name" className={label}>
                  Nombre
                </label>
                <input
                  id="login-name"
                  type="text"
                  autoComplete="name"
                  placeholder="Tu nombre"
                  className={input + " px-3"}
                  value={name}
                  onChange={(e) => setName(e.target.value)}
                />
              </div>
            )}
            <div>
              <label htmlFor="login-email" className={label}>
                Correo electrónico
              </label>
              <div className="relative">
                <MailIcon className="pointer-events-none absolute left-3 top-3 text-zinc-400" />
                <input
                  id="login-email"
                  type="email"
                  required
                  autoComplete="email"
                  placeholder="tu@ejemplo.com"
                  className={input + " pl-9 pr-3"}
                  value={email}
                  onChange={(e) => setEmail(e.target.value)}
                />
              </div>
            </div>
            <div>
              <label htmlFor="login-password" className={label}>
                Contraseña
              </label>
              <div className="relative">
                <PadlockIcon className="pointer-events-none absolute left-3 top-3 text-zinc-400" />
                <input
                  id="login-password"
                  type={showPassword ? "text" : "password"}
                  required
                  // The backend takes no shorter password; saying so here
                  // beats its refusal, which reads "already registered".
                  minLength={mode === "signup" ? 8 : undefined}
                  autoComplete={mode === "signin" ? "current-password" : "new-password"}
                  placeholder="••••••••"
                  className={input + " pl-9 pr-10"}
                  value={password}
                  onChange={(e) => setPassword(e.target.value)}
                />
                <button
                  type="button"
                  aria-label={showPassword ? "Ocultar contraseña" : "Mostrar contraseña"}
                  className="absolute right-1.5 top-1.5 rounded-md p-1.5 text-zinc-400 hover:text-zinc-700 dark:hover:text-zinc-200"
                  onClick={() => setShowPassword((s) => !s)}
                >
                  {showPassword ? <EyeOffIcon /> : <EyeIcon />}
                </button>
              </div>
            </div>
            <button
              type="submit"
              disabled={loading}
              className="mt-1.5 h-10 rounded-lg bg-zinc-900 short:h-9 text-sm font-semibold text-white transition-colors hover:bg-zinc-700 disabled:cursor-wait disabled:opacity-50 dark:bg-zinc-100 dark:text-zinc-900 dark:hover:bg-zinc-300"
            >
              {loading ? "Cargando..." : mode === "signin" ? "Iniciar Sesión" : "Crear Cuenta"}
            </button>
          </form>
        </div>
        <button
          type="button"
          onClick={enterAsGuest}
          className="mt-4 text-sm font-medium text-zinc-500 underline-offset-4 short:mt-2 transition-colors hover:text-zinc-900 hover:underline dark:text-zinc-400 dark:hover:text-zinc-100"
        >
          Entrar como invitado
        </button>
      </div>
    </div>
  );
}

/** The sign-in screen of an installation without an account backend. */
function GuestOnlyScreen({ onSuccess }: LoginScreenProps) {
  return (
    <div className="flex min-h-screen items-center justify-center bg-zinc-50 px-6 py-4 dark:bg-zinc-950">
      <div className="w-full max-w-sm rounded-2xl border border-zinc-200 bg-white px-7 py-6 text-center shadow-tinted-md dark:border-zinc-800 dark:bg-zinc-900">
        <div className="flex flex-col items-center">
          <AppLogo size={48} />
          <h1 className="mt-3 text-xl font-bold tracking-tight text-zinc-900 dark:text-zinc-100">
            Bienvenido
          </h1>
          <p className="mt-2 text-sm text-zinc-500 dark:text-zinc-400">
            Esta instalación no tiene un servidor de cuentas configurado. Usá Varqo como invitado:
            tu trabajo se guarda en este equipo.
          </p>
        </div>
        <button
          type="button"
          onClick={onSuccess}
          className="mt-5 h-10 w-full rounded-lg bg-zinc-900 text-sm font-semibold text-white transition-colors hover:bg-zinc-700 dark:bg-zinc-100 dark:text-zinc-900 dark:hover:bg-zinc-300"
        >
          Entrar como invitado
        </button>
      </div>
    </div>
  );
}
