// The web host comes from the installation settings, read once per page; each
// case here loads the module afresh under the base it names.
async function withWebBase(githubWebBase: string) {
  window.__VARQO_SETTINGS__ = { githubWebBase };
  vi.resetModules();
  return import("./repoAddress");
}

describe("parseGithubUrl", () => {
  it.each([
    ["https://github.com/owner/repo", "owner", "repo"],
    ["https://github.com/owner/repo.git?tab=readme", "owner", "repo"],
    ["github.com/owner/repo/tree/main/src", "owner", "repo"],
    ["  https://www.github.com/owner/repo#readme ", "owner", "repo"],
    ["git clone https://github.com/a-b/c.d.git", "a-b", "c.d"],
    ["https://github.com/owner/repo name", "owner", "repo"],
    ["https://GitHub.com/owner/repo", null, null],
    ["https://gitlab.com/owner/repo", null, null],
    ["https://github.com/owner", null, null],
    ["https://github.com/owner/", null, null],
    ["https://github.com//repo", null, null],
  ])("%s on github.com", async (address, owner, repo) => {
    const { parseGithubUrl } = await withWebBase("https://github.com");
    expect(parseGithubUrl(address)).toEqual(owner === null ? null : { owner, repo });
  });

  it.each([
    ["http://127.0.0.1:8123/acme/api", { owner: "acme", repo: "api" }],
    ["127.0.0.1:8123/acme/api.git", { owner: "acme", repo: "api" }],
    ["http://127.0.0.1:9999/acme/api", null],
    ["http://127.0.0.1/acme/api", null],
  ])("%s on a loopback stand-in with its port", async (address, expected) => {
    const { parseGithubUrl } = await withWebBase("http://127.0.0.1:8123/");
    expect(parseGithubUrl(address)).toEqual(expected);
  });
});

describe("repoCacheKey", () => {
  it.each([
    ["abc", "varqo-github-cache-22ci"],
    ["ABC", "varqo-github-cache-22ci"],
    ["abc.git", "varqo-github-cache-22ci"],
    ["abc.GIT", "varqo-github-cache-22ci"],
    ["abc.git/", "varqo-github-cache-k0bmw9"],
    ["", "varqo-github-cache-0"],
    // Wraps to the lowest 32-bit value, whose absolute value is 2^31.
    [String.fromCharCode(2325, 9, 30, 12, 2), "varqo-github-cache-zik0zk"],
    ["https://github.com/facebook/react", "varqo-github-cache-lgw05c"],
  ])("%j → %s", async (address, key) => {
    const { repoCacheKey } = await withWebBase("https://github.com");
    expect(repoCacheKey(address)).toBe(key);
  });
});
