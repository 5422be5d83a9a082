// The GitHub fakes of tests/fakes for page tests: started once per file, the
// page's settings pointed at them, and a credential store in memory behind the
// shell's bridge. Other commands go to `commands`, which a test may fill.
import { startGithubFakes } from "../../../tests/fakes/github.mjs";

type Fakes = Awaited<ReturnType<typeof startGithubFakes>>;
type Command = (args: Record<string, unknown>) => Promise<unknown>;

export function useGithubFakes() {
  const context = {
    fakes: undefined as unknown as Fakes,
    credentials: new Map<string, string>(),
    /** Set to make every credential read fail with this text. */
    failCredentialReads: undefined as string | undefined,
    commands: {} as Record<string, Command>,
  };

  beforeAll(async () => {
    context.fakes = await startGithubFakes();
    window.__VARQO_SETTINGS__ = context.fakes.settings;
    window.__VARQO_IPC__ = {
      async invoke(name, args) {
        const key = args.name as string;
        switch (name) {
          case "plugin:credentials|read":
            if (context.failCredentialReads) throw context.failCredentialReads;
            return context.credentials.get(key) ?? null;
          case "plugin:credentials|write":
            context.credentials.set(key, args.value as string);
            return null;
          case "plugin:credentials|delete":
            context.credentials.delete(key);
            return null;
        }
        const command = context.commands[name];
        if (!command) throw "Command " + name + " not found";
        return command(args);
      },
    };
  });
  beforeEach(() => {
    context.fakes.reset();
    context.credentials.clear();
    context.failCredentialReads = undefined;
    context.commands = {};
    localStorage.clear();
  });
  afterAll(async () => {
    delete window.__VARQO_IPC__;
    await context.fakes.close();
  });
  return context;
}
