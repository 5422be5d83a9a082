// "Conectar a GitHub": link the GitHub account through the native sign-in,
// keep its token in the credential store, list the account's repositories and
// import the chosen ones.
import { useCallback, useMemo, useRef, useState } from "react";
import { readCredential, writeCredential } from "../../shell/credentials";
import { invokeWithTimeout } from "../../shell/ipc";
import { getInstallationSettings } from "../../shell/settings";
import { defaultAction, Dialog } from "../../shell/Dialog";
import { GithubMark, SpinnerIcon } from "../../shell/icons";
import { GITHUB_TOKEN, SIGN_IN_INVOKE_LIMIT_MS, type LoginOutput } from "../bridge";
import { analyzeRepository } from "./analyzeRepository";
import { GithubFailure, listGithubRepositories, type AccountRepository } from "./githubApi";
import { repoEntry } from "./importState";
import { CloseButton } from "../../shell/CloseButton";
import { closeLook, RepoIcon } from "./look";
import type { GithubRepoEntry } from "./types";

export const LINK_NOT_CONFIGURED =
  "La vinculación con GitHub no está configurada en esta instalación.";

type DialogState = {
  open: boolean;
  tokenStored: boolean;
  linking: boolean;
  loading: boolean;
  accountRepos: AccountRepository[];
  chosen: ReadonlySet<string>;
  error: string;
  /** The error is GitHub's rate limit: linking again would not help. */
  rateLimited: boolean;
};

const closed: DialogState = {
  open: false,
  tokenStored: false,
  linking: false,
  loading: false,
  accountRepos: [],
  chosen: new Set(),
  error: "",
  rateLimited: false,
};

const isRateLimitFailure = (error: unknown) => error instanceof GithubFailure && error.rateLimited;

/** The failure's own text: a command's `CommandError`, an Error, or a refusal text. */
function messageOf(error: unknown): string | undefined {
  if (typeof error === "string") return error || undefined;
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : undefined;
}

const listed = (repos: AccountRepository[]) => ({
  accountRepos: repos,
  chosen: new Set(repos.map((r) => r.fullName)),
});

export type ConnectDialogControl = ReturnType<typeof useConnectDialog>;

/** The dialog's state and actions; `onImported` receives the new entries. */
export function useConnectDialog(onImported: (entries: GithubRepoEntry[]) => void) {
  const [state, setState] = useState<DialogState>(closed);
  // Each opening is a visit of its own: what an earlier visit was still
  // waiting for does not land in a later one.
  const visit = useRef(0);

  const inVisit = useCallback(() => {
    const mine = visit.current;
    return (change: Partial<DialogState>) => {
      if (visit.current === mine) setState((s) => ({ ...s, ...change }));
    };
  }, []);

  const open = useCallback(async () => {
    visit.current++;
    const update = inVisit();
    setState({ ...closed, open: true, loading: true });
    let token: string | null = null;
    try {
      token = await readCredential(GITHUB_TOKEN);
    } catch {
      // A store that cannot be read counts as no token.
    }
    if (!token) return update({ loading: false });
    update({ tokenStored: true });
    try {
      update({ ...listed(await listGithubRepositories(token)), loading: false });
    } catch (error) {
      update({
        error: messageOf(error) ?? "Error al obtener repositorios",
        rateLimited: isRateLimitFailure(error),
        loading: false,
      });
    }
  }, [inVisit]);

  const close = useCallback(() => {
    visit.current++;
    setState(closed);
  }, []);

  const link = useCallback(async () => {
    const update = inVisit();
    update({ linking: true, loading: true, error: "", rateLimited: false });
    try {
      const settings = getInstallationSettings();
      // Without the installation's client the browser would open on an error
      // page and the command would wait out its three minutes.
      if (!settings.githubClientId) throw new Error(LINK_NOT_CONFIGURED);
      const login = await invokeWithTimeout<LoginOutput>(
        "login_with_github",
        { clientId: settings.githubClientId, clientSecret: settings.githubClientSecret },
        SIGN_IN_INVOKE_LIMIT_MS,
      );
      await writeCredential(GITHUB_TOKEN, login.accessToken);
      // From here on the wait is for the listing, not the browser.
      update({ tokenStored: true, linking: false });
      update(listed(await listGithubRepositories(login.accessToken)));
    } catch (error) {
      update({
        error: messageOf(error) ?? "Error al vincular GitHub",
        rateLimited: isRateLimitFailure(error),
      });
    } finally {
      update({ linking: false, loading: false });
    }
  }, [inVisit]);

  const toggle = useCallback((fullName: string) => {
    setState((s) => {
      const chosen = new Set(s.chosen);
      if (!chosen.delete(fullName)) chosen.add(fullName);
      return { ...s, chosen };
    });
  }, []);

  const setAll = useCallback((on: boolean) => {
    setState((s) => ({ ...s, chosen: new Set(on ? s.accountRepos.map((r) => r.fullName) : []) }));
  }, []);

  const importChosen = useCallback(async () => {
    const chosen = state.accountRepos.filter((r) => state.chosen.has(r.fullName));
    if (chosen.length === 0) return;
    const update = inVisit();
    update({ loading: true });
    const entries: GithubRepoEntry[] = [];
    for (const repo of chosen) {
      try {
        entries.push(repoEntry(repo.url, await analyzeRepository(repo.url)));
      } catch {
        // A repository that cannot be analysed is left out.
      }
    }
    if (entries.length > 0) onImported(entries);
    update({ loading: false, open: false, accountRepos: [] });
  }, [state.accountRepos, state.chosen, inVisit, onImported]);

  return useMemo(
    () => ({ state, open, close, link, toggle, setAll, importChosen }),
    [state, open, close, link, toggle, setAll, importChosen],
  );
}

const plural = (count: number, word: string) => count + " " + word + (count === 1 ? "" : "s");

export function ConnectDialog({ control }: { control: ConnectDialogControl }) {
  const { state, close, link, toggle, setAll, importChosen } = control;
  if (!state.open) return null;
  const none = state.accountRepos.length === 0;
  // The link is offered while it runs, while no token is stored, and again
  // when a stored token was refused (or the listing failed for another reason
  // than GitHub's rate limit, which a new link would not lift).
  const offerLink =
    state.linking ||
    (none && !state.loading && (!state.tokenStored || (!!state.error && !state.rateLimited)));
  const allChosen = state.accountRepos.every((r) => state.chosen.has(r.fullName));
  const chosenCount = state.accountRepos.filter((r) => state.chosen.has(r.fullName)).length;

  return (
    <Dialog
      label="Conectar a GitHub"
      onClose={close}
      bare
      blur={false}
      maxHeight="80%"
      className="flex w-[520px] flex-col rounded-xl border border-zinc-200 bg-white shadow-xl dark:border-zinc-800 dark:bg-zinc-900"
    >
      <header className="flex items-center justify-between border-b border-zinc-200 px-5 py-3 dark:border-zinc-800">
        <h2 className="flex items-center gap-2 text-sm font-semibold text-zinc-900 dark:text-zinc-100">
          <GithubMark size={16} />
          Conectar a GitHub
        </h2>
        <CloseButton className={closeLook} size={14} onClose={close} />
      </header>

      <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">
        {offerLink ? (
          <div className="flex flex-col items-center py-6 text-center">
            <p className="max-w-sm text-xs text-zinc-500 dark:text-zinc-400">
              Vinculá tu cuenta de GitHub para ver tus repositorios. Necesitás autorizar Varqo para
              acceder a ellos.
            </p>
            <button
              type="button"
              disabled={state.linking}
              onClick={() => void link()}
              {...defaultAction}
              className="mt-4 inline-flex items-center gap-2 rounded-lg bg-zinc-900 px-4 py-2 text-xs font-semibold text-white hover:bg-zinc-700 disabled:opacity-60 dark:bg-zinc-100 dark:text-zinc-900 dark:hover:bg-zinc-300"
            >
              {state.linking ? <SpinnerIcon size={14} /> : <GithubMark size={14} />}
              {state.linking ? "Vinculando..." : "Vincular GitHub"}
            </button>
            {state.error && (
              <p role="alert" className="mt-3 text-xs text-red-600 dark:text-red-400">
                {state.error}
              </p>
            )}
          </div>
        ) : state.loading && none ? (
          <div className="flex items-center justify-center gap-2 py-10 text-xs text-zinc-500 dark:text-zinc-400">
            <SpinnerIcon size={14} />
            Cargando repositorios...
          </div>
        ) : (
          <div>
            <div className="mb-2 flex items-center justify-between">
              <span className="text-xs font-medium text-zinc-600 dark:text-zinc-300">
                {plural(state.accountRepos.length, "repositorio")}
              </span>
              <button
                type="button"
                onClick={() => setAll(!allChosen)}
                className="text-xs font-medium text-blue-600 hover:underline dark:text-blue-400"
              >
                {allChosen ? "Deseleccionar todos" : "Seleccionar todos"}
              </button>
            </div>
            {state.error && (
              <p role="alert" className="mb-2 text-xs text-red-600 dark:text-red-400">
                {state.error}
              </p>
            )}
            <ul className="space-y-1">
              {state.accountRepos.map((repo) => (
                <li key={repo.fullName}>
                  <label className="flex cursor-pointer items-start gap-3 rounded-lg border border-zinc-200 px-3 py-2 hover:bg-zinc-50 dark:border-zinc-800 dark:hover:bg-zinc-800/60">
                    <input
                      type="checkbox"
                      className="mt-0.5"
                      checked={state.chosen.has(repo.fullName)}
                      onChange={() => toggle(repo.fullName)}
                    />
                    <RepoIcon size={14} className="mt-0.5 shrink-0 text-zinc-400" />
                    <span className="min-w-0 flex-1">
                      <span className="flex items-center gap-2">
                        <span className="truncate text-xs font-medium text-zinc-800 dark:text-zinc-100">
                          {repo.fullName}
                        </span>
                        {repo.private && (
                          <span className="rounded border border-zinc-200 px-1 text-[9px] font-semibold text-zinc-500 dark:border-zinc-700 dark:text-zinc-400">
                            Privado
                          </span>
                        )}
                      </span>
                      {repo.description && (
                        <span className="mt-0.5 block truncate text-[11px] text-zinc-500 dark:text-zinc-400">
                          {repo.description}
                        </span>
                      )}
                    </span>
                  </label>
                </li>
              ))}
            </ul>
          </div>
        )}
      </div>

      {!none && (
        <footer className="flex justify-end gap-2 border-t border-zinc-200 px-5 py-3 dark:border-zinc-800">
          <button
            type="button"
            onClick={close}
            className="rounded-lg border border-zinc-200 px-3 py-1.5 text-xs font-medium text-zinc-700 hover:bg-zinc-50 dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-800"
          >
            Cancelar
          </button>
          <button
            type="button"
            disabled={chosenCount === 0 || state.loading}
            onClick={() => void importChosen()}
            {...defaultAction}
            className="inline-flex items-center gap-2 rounded-lg bg-zinc-900 px-3 py-1.5 text-xs font-semibold text-white hover:bg-zinc-700 disabled:opacity-50 dark:bg-zinc-100 dark:text-zinc-900 dark:hover:bg-zinc-300"
          >
            {state.loading && <SpinnerIcon size={12} />}
            {"Importar " + plural(chosenCount, "repositorio")}
          </button>
        </footer>
      )}
    </Dialog>
  );
}
