import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deleteCredential, readCredential, writeCredential } from "./credentials";

// The shell's credential commands over an in-memory store.
function installFakeStore(options: { failWrites?: string; failReads?: string } = {}) {
  const store = new Map<string, string>();
  const invoke = vi.fn(async (name: string, args: Record<string, unknown>) => {
    const key = args.name as string;
    switch (name) {
      case "plugin:credentials|read":
        if (options.failReads) throw options.failReads;
        return store.get(key) ?? null;
      case "plugin:credentials|write":
        if (options.failWrites) throw options.failWrites;
        store.set(key, args.value as string);
        return null;
      case "plugin:credentials|delete":
        store.delete(key);
        return null;
    }
    throw "Command " + name + " not allowed by ACL";
  });
  window.__VARQO_IPC__ = { invoke };
  return { store, invoke };
}

describe("credentials", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => {
    delete window.__VARQO_IPC__;
    localStorage.clear();
  });

  it("moves a value left in local storage into the store", async () => {
    const { store, invoke } = installFakeStore();
    localStorage.setItem("varqo-github-token", "gho_legacy");
    localStorage.setItem("varqo-theme", "dark");

    expect(await readCredential("varqo-github-token")).toBe("gho_legacy");
    expect(store.get("varqo-github-token")).toBe("gho_legacy");
    expect(localStorage.getItem("varqo-github-token")).toBeNull();
    expect(localStorage.getItem("varqo-theme")).toBe("dark");

    invoke.mockClear();
    expect(await readCredential("varqo-github-token")).toBe("gho_legacy");
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it("prefers the store over a stale local value", async () => {
    const { store } = installFakeStore();
    store.set("varqo-ai-key", "sk-new");
    localStorage.setItem("varqo-ai-key", "sk-old");
    expect(await readCredential("varqo-ai-key")).toBe("sk-new");
    expect(store.get("varqo-ai-key")).toBe("sk-new");
  });

  it("keeps the local value when the store refuses it", async () => {
    installFakeStore({ failWrites: "Cannot create an item in a locked collection" });
    localStorage.setItem("varqo-ai-key", "sk-legacy");
    await expect(readCredential("varqo-ai-key")).rejects.toBe(
      "Cannot create an item in a locked collection",
    );
    expect(localStorage.getItem("varqo-ai-key")).toBe("sk-legacy");
  });

  it("answers null with nothing anywhere and passes read failures on", async () => {
    installFakeStore();
    expect(await readCredential("varqo-ai-key")).toBeNull();
    installFakeStore({ failReads: "The name org.freedesktop.secrets was not provided" });
    await expect(readCredential("varqo-ai-key")).rejects.toBe(
      "The name org.freedesktop.secrets was not provided",
    );
  });

  it("writes and deletes only in the store", async () => {
    const { store } = installFakeStore();
    await writeCredential("varqo-ai-key", "sk-1");
    await writeCredential("varqo-ai-key", "sk-2");
    expect(store.get("varqo-ai-key")).toBe("sk-2");
    expect(localStorage.length).toBe(0);
    await deleteCredential("varqo-ai-key");
    await expect(deleteCredential("never-written")).resolves.toBeUndefined();
    expect(store.size).toBe(0);
  });
});
