import { ACTIVE_KEY, PROFILES_KEY, createEnvironmentStore } from "./environmentStore";

const names = (s: ReturnType<typeof createEnvironmentStore>) =>
  s.getState().profiles.map((p) => p.name);

beforeEach(() => localStorage.clear());

describe("EnvironmentStore", () => {
  it("starts with dev, staging and prod, dev active, and writes nothing until a change", () => {
    const store = createEnvironmentStore();
    expect(names(store)).toEqual(["dev", "staging", "prod"]);
    expect(store.getState().activeProfile).toBe("dev");
    expect(store.getState().getActiveVars()).toEqual([]);
    expect(localStorage.length).toBe(0);

    store.getState().setActiveProfile("prod");
    expect(localStorage.getItem(ACTIVE_KEY)).toBe("prod");
    expect(localStorage.getItem(PROFILES_KEY)).toBeNull();
  });

  it.each([
    ["not JSON", "{oops"],
    ["JSON but not a list", '{"name":"dev"}'],
    ["null", "null"],
  ])("falls back to the defaults when the stored profiles are %s", (_, text) => {
    localStorage.setItem(PROFILES_KEY, text);
    localStorage.setItem(ACTIVE_KEY, "");
    const store = createEnvironmentStore();
    expect(names(store)).toEqual(["dev", "staging", "prod"]);
    expect(store.getState().activeProfile).toBe("dev");
  });

  it("reads stored profiles and the active name, skipping damaged entries", () => {
    localStorage.setItem(
      PROFILES_KEY,
      JSON.stringify([
        { name: "local", vars: [{ key: "a", value: "1" }, { key: 2 }] },
        { vars: [] },
        7,
      ]),
    );
    localStorage.setItem(ACTIVE_KEY, "local");
    const store = createEnvironmentStore();
    expect(store.getState().profiles).toEqual([
      { name: "local", vars: [{ key: "a", value: "1" }] },
    ]);
    expect(store.getState().getActiveVars()).toEqual([{ key: "a", value: "1" }]);
  });

  it("upsertVar replaces only the first variable with the key, else appends, and stores", () => {
    localStorage.setItem(
      PROFILES_KEY,
      JSON.stringify([
        {
          name: "dev",
          vars: [
            { key: "k", value: "1" },
            { key: "k", value: "2" },
          ],
        },
      ]),
    );
    const store = createEnvironmentStore();
    store.getState().upsertVar("dev", "k", "x");
    store.getState().upsertVar("dev", "new", "y");
    const expected = [
      { key: "k", value: "x" },
      { key: "k", value: "2" },
      { key: "new", value: "y" },
    ];
    expect(store.getState().getActiveVars()).toEqual(expected);
    expect(JSON.parse(localStorage.getItem(PROFILES_KEY)!)[0].vars).toEqual(expected);

    store.getState().removeVar("dev", "k");
    expect(store.getState().getActiveVars()).toEqual([{ key: "new", value: "y" }]);
  });

  it("renaming onto a used name leaves two profiles that change together", () => {
    const store = createEnvironmentStore();
    store.getState().setActiveProfile("staging");
    store.getState().renameProfile("staging", "dev");
    expect(names(store)).toEqual(["dev", "dev", "prod"]);
    expect(store.getState().activeProfile).toBe("dev");
    expect(localStorage.getItem(ACTIVE_KEY)).toBe("dev");

    store.getState().upsertVar("dev", "t", "1");
    expect(store.getState().profiles.map((p) => p.vars.length)).toEqual([1, 1, 0]);
    store.getState().removeVar("dev", "t");
    expect(store.getState().profiles.map((p) => p.vars.length)).toEqual([0, 0, 0]);
  });

  it("renaming another profile keeps the active one and still stores it", () => {
    const store = createEnvironmentStore();
    store.getState().renameProfile("prod", "live");
    expect(names(store)).toEqual(["dev", "staging", "live"]);
    expect(localStorage.getItem(ACTIVE_KEY)).toBe("dev");
  });

  it("addProfile refuses a used name and appends a new one", () => {
    const store = createEnvironmentStore();
    expect(store.getState().addProfile("dev")).toBe(false);
    expect(localStorage.getItem(PROFILES_KEY)).toBeNull();
    expect(store.getState().addProfile("qa")).toBe(true);
    expect(names(store)).toEqual(["dev", "staging", "prod", "qa"]);
    expect(JSON.parse(localStorage.getItem(PROFILES_KEY)!)).toHaveLength(4);
  });

  it.each([
    ["staging", "staging", "dev", ["dev", "prod"]],
    ["dev", "dev", "staging", ["staging", "prod"]],
    ["prod", "dev", "dev", ["dev", "staging"]],
  ])("removing %s with %s active leaves %s active", (removed, active, after, left) => {
    const store = createEnvironmentStore();
    store.getState().setActiveProfile(active);
    store.getState().removeProfile(removed);
    expect(names(store)).toEqual(left);
    expect(store.getState().activeProfile).toBe(after);
    expect(localStorage.getItem(ACTIVE_KEY)).toBe(after);
  });

  it("removing the last profile makes dev active", () => {
    localStorage.setItem(PROFILES_KEY, JSON.stringify([{ name: "solo", vars: [] }]));
    localStorage.setItem(ACTIVE_KEY, "solo");
    const store = createEnvironmentStore();
    store.getState().removeProfile("solo");
    expect(store.getState().profiles).toEqual([]);
    expect(store.getState().activeProfile).toBe("dev");
  });
});
