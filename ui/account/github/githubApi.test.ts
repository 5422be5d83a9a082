import { FAKE_TOKEN } from "../../../tests/fakes/github.mjs";
import { githubApiHeaders, listGithubRepositories } from "./githubApi";
import { useGithubFakes } from "./testing";

const github = useGithubFakes();
const listed = () => github.fakes.api.requests().map((r) => r.url);

describe("listGithubRepositories", () => {
  it("maps the account's repositories in the order received", async () => {
    const repos = await listGithubRepositories(FAKE_TOKEN);
    expect(repos.slice(0, 2)).toEqual([
      {
        name: "polyglot",
        fullName: "acme/polyglot",
        url: `${github.fakes.web.url}/acme/polyglot`,
        description: "Routes in every scanned language",
        private: false,
      },
      {
        name: "petstore",
        fullName: "acme/petstore",
        url: `${github.fakes.web.url}/acme/petstore`,
        description: "An OpenAPI document",
        private: false,
      },
    ]);
    expect(repos.find((r) => r.name === "private-api")).toMatchObject({ private: true });
    expect(repos.find((r) => r.name === "empty")).toMatchObject({ description: "" });
    const [request] = github.fakes.api.requests();
    expect(request.url).toBe("/user/repos?per_page=100&page=1&sort=updated&type=all");
    expect(request.headers).toMatchObject({
      accept: "application/vnd.github.v3+json",
      authorization: `Bearer ${FAKE_TOKEN}`,
    });
  });

  it("asks for the next page after a full one, until a shorter one", async () => {
    const repo = (i: number) => ({
      name: `r${i}`,
      full_name: `acme/r${i}`,
      html_url: "",
      private: false,
    });
    github.fakes.state.accountRepos = Array.from({ length: 100 }, (_, i) => repo(i));
    expect(await listGithubRepositories(FAKE_TOKEN)).toHaveLength(100);
    expect(listed()).toEqual([
      "/user/repos?per_page=100&page=1&sort=updated&type=all",
      "/user/repos?per_page=100&page=2&sort=updated&type=all",
    ]);

    github.fakes.reset();
    github.fakes.state.accountRepos = Array.from({ length: 230 }, (_, i) => repo(i));
    const all = await listGithubRepositories(FAKE_TOKEN);
    expect(all.map((r) => r.name)).toEqual(Array.from({ length: 230 }, (_, i) => `r${i}`));
    expect(listed()).toHaveLength(3);
  });

  it("fails on the first refused page, with nothing of the pages before", async () => {
    await expect(listGithubRepositories("gho_revoked")).rejects.toThrow(
      new Error("GitHub API error 401"),
    );

    github.fakes.state.accountRepos = Array.from({ length: 100 }, (_, i) => ({ name: `r${i}` }));
    for (const [refusal, message] of <[Record<string, string>, RegExp][]>[
      [{ "X-RateLimit-Remaining": "0" }, /^GitHub limitó las consultas.*en unos minutos\.$/],
      [{ "Retry-After": "60" }, /^GitHub limitó las consultas/],
      [{ "X-RateLimit-Remaining": "12" }, /^GitHub API error 403$/],
    ]) {
      github.fakes.state.api = (_req, url) =>
        url.searchParams.get("page") === "2"
          ? { status: 403, headers: refusal, body: "{}" }
          : undefined;
      await expect(listGithubRepositories(FAKE_TOKEN)).rejects.toThrow(message);
    }
    github.fakes.state.api = () => ({ status: 429, body: "{}" });
    await expect(listGithubRepositories(FAKE_TOKEN)).rejects.toMatchObject({ rateLimited: true });

    github.fakes.state.api = () => ({ status: 200, body: '{"message":"not a list"}' });
    await expect(listGithubRepositories(FAKE_TOKEN)).rejects.toThrow(
      new Error("GitHub API error: respuesta no válida"),
    );
  });
});

describe("githubApiHeaders", () => {
  it("adds the stored token, and no token when the store cannot be read", async () => {
    expect(await githubApiHeaders()).toEqual({ Accept: "application/vnd.github.v3+json" });
    github.credentials.set("varqo-github-token", "gho_x");
    expect(await githubApiHeaders()).toEqual({
      Accept: "application/vnd.github.v3+json",
      Authorization: "Bearer gho_x",
    });
    github.failCredentialReads = "The collection is locked";
    expect(await githubApiHeaders()).toEqual({ Accept: "application/vnd.github.v3+json" });
  });
});
