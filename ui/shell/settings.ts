// Settings of this installation, handed to the page by the native shell
// before any page script runs. Never hard-code these in the page.
export interface InstallationSettings {
  backendEndpoint: string;
  backendProject: string;
  githubClientId: string;
  githubClientSecret: string;
  googleClientId: string;
  googleClientSecret: string;
  /** Base addresses of the outside services the page calls directly. */
  githubWebBase: string;
  githubApiBase: string;
  githubRawBase: string;
  geminiApiBase: string;
  openaiApiBase: string;
}

declare global {
  interface Window {
    __VARQO_SETTINGS__?: Partial<InstallationSettings>;
  }
}

const empty: InstallationSettings = {
  backendEndpoint: "",
  backendProject: "",
  githubClientId: "",
  githubClientSecret: "",
  googleClientId: "",
  googleClientSecret: "",
  githubWebBase: "",
  githubApiBase: "",
  githubRawBase: "",
  geminiApiBase: "",
  openaiApiBase: "",
};

let cached: InstallationSettings | undefined;

export function getInstallationSettings(): InstallationSettings {
  cached ??= Object.freeze({ ...empty, ...(window.__VARQO_SETTINGS__ ?? {}) });
  return cached;
}
