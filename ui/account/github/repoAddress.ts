// Repository addresses: which owner and repository an address names, and the
// key its analysis is cached under.
import { githubBases } from "./githubApi";

export type RepoName = { owner: string; repo: string };

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

let compiled: { host: string; re: RegExp } | undefined;

/** The web host with its port, as an address on it is written. */
function webHost(): string {
  try {
    return new URL(githubBases().web).host;
  } catch {
    return "";
  }
}

/**
 * The first "HOST/owner/repo" in the text, HOST being the service's web host
 * (with its port, so a loopback stand-in works). Whatever comes before (scheme,
 * sub-domain) or after (".git", "?tab=...", "#readme", more path) is ignored.
 */
export function parseGithubUrl(address: string): RepoName | null {
  const host = webHost();
  if (!host) return null;
  if (compiled?.host !== host)
    compiled = { host, re: new RegExp(escapeRegExp(host) + "/([^/]+)/([^/\\s?#]+)") };
  const m = compiled.re.exec(address);
  if (!m) return null;
  return { owner: m[1], repo: m[2].replace(/\.git$/, "") };
}

export const REPO_CACHE_PREFIX = "varqo-github-cache-";

/** "varqo-github-cache-" + a 32-bit hash of the address, in base 36. */
export function repoCacheKey(address: string): string {
  const text = address.toLowerCase().replace(/\.git$/, "");
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  return REPO_CACHE_PREFIX + Math.abs(h).toString(36);
}
