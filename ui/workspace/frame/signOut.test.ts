// "Cerrar sesión" with the real services, against the fake account backend.
import { getCurrentUser, signInWithEmail } from "../../account/session";
import { installNativeBridge } from "../../account/testing";
import { useUserStore } from "../../account/userStore";
import { useScreenStore } from "../../shell/screenStore";
import { signOutOfWorkspace } from "./signOut";

const fake = await vi.hoisted(async () => {
  const { startAccountBackend } = await import("../../account/testing");
  return startAccountBackend();
});
afterAll(() => fake.close());

it("ends the backend session and deletes the GitHub token from the credential store", async () => {
  const ana = fake.addUser({ email: "ana@example.com", password: "clave-segura" });
  await signInWithEmail("ana@example.com", "clave-segura");
  useUserStore.setState({ user: await getCurrentUser() });
  useScreenStore.setState({ screen: "main" });
  const { credentials } = installNativeBridge();
  credentials.set("varqo-github-token", "gho_token");
  credentials.set("varqo-ai-key", "sk-key");

  await signOutOfWorkspace();

  expect(fake.sessionCount(ana.$id)).toBe(0);
  expect(await getCurrentUser()).toBeNull();
  expect([...credentials.keys()]).toEqual(["varqo-ai-key"]);
  expect(useUserStore.getState().user).toBeNull();
  expect(useScreenStore.getState().screen).toBe("auth");
  delete window.__VARQO_IPC__;
});
