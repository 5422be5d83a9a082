import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { AI_TIMED_OUT, AI_UNREACHABLE } from "./aiText";
import { APPLIED, AssistantPanel, GREETING } from "./AssistantPanel";
import { NOT_A_FLOW } from "./generate";
import { generateFlowLocally } from "./localGenerators";
import { chooseAi } from "./testing/aiSettings";
import { closedPortBase, geminiText, startFakeAi } from "./testing/fakeAi";

let fake: Awaited<ReturnType<typeof startFakeAi>>;

beforeAll(async () => {
  fake = await startFakeAi();
  window.__VARQO_SETTINGS__ = { geminiApiBase: fake.base, openaiApiBase: await closedPortBase() };
});
afterAll(() => fake.close());
beforeEach(() => {
  fake.received.length = 0;
  chooseAi("local");
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

function open() {
  const onApplyFlow = vi.fn();
  render(<AssistantPanel onApplyFlow={onApplyFlow} onClose={() => {}} />);
  const input = screen.getByPlaceholderText("Describí el flujo...");
  const send = (text: string) => {
    fireEvent.change(input, { target: { value: text } });
    fireEvent.keyDown(input, { key: "Enter" });
  };
  const messages = () => screen.getByRole("log").querySelectorAll("p");
  const last = () => [...messages()].pop()?.textContent;
  return { onApplyFlow, input, send, messages, last };
}

describe("AssistantPanel", () => {
  it("turns a description into a pending flow and applies it", async () => {
    const panel = open();
    expect(panel.last()).toBe(GREETING);
    expect(screen.getByRole("button", { name: "Enviar" })).toBeDisabled();
    panel.send("  obtener usuarios ");
    expect(panel.input).toHaveValue("");
    await waitFor(() => expect(panel.last()).toBe("Generado: 2 nodos, 1 conexión."));
    expect([...panel.messages()].map((m) => m.textContent)).toContain("obtener usuarios");

    fireEvent.click(screen.getByRole("button", { name: "Aplicar al canvas" }));
    const { nodes, edges } = generateFlowLocally("obtener usuarios");
    expect(panel.onApplyFlow).toHaveBeenCalledWith(nodes, edges);
    expect([...panel.messages()].map((m) => m.textContent)).toEqual([APPLIED]);
    expect(screen.queryByRole("button", { name: "Aplicar al canvas" })).toBeNull();
  });

  it("shows the service's own error once prefixed and keeps the earlier proposal", async () => {
    const panel = open();
    panel.send("crear tarea");
    await waitFor(() => expect(panel.last()).toMatch(/^Generado/));
    chooseAi("gemini", { gemini: "bad" });
    fake.answer({ status: 400, body: '{"error":"API key not valid"}' });
    panel.send("crear tarea");
    await waitFor(() =>
      expect(panel.last()).toBe('Error: Gemini error 400: {"error":"API key not valid"}'),
    );
    fireEvent.click(screen.getByRole("button", { name: "Aplicar al canvas" }));
    expect(panel.onApplyFlow).toHaveBeenCalledWith(
      ...Object.values(generateFlowLocally("crear tarea")),
    );
  });

  it("refuses a proposal that is not a flow and keeps nothing", async () => {
    chooseAi("gemini", { gemini: "k" });
    fake.answer({ status: 200, body: geminiText('{"nodes": [{"type": "url"}], "edges": []}') });
    const panel = open();
    panel.send("x");
    await waitFor(() => expect(panel.last()).toBe("Error: " + NOT_A_FLOW));
    expect(screen.queryByRole("button", { name: "Aplicar al canvas" })).toBeNull();
  });

  it("says at once that the service cannot be reached, logging the webview's error", async () => {
    chooseAi("openai", { openai: "k" });
    const panel = open();
    panel.send("x");
    await waitFor(() => expect(panel.last()).toBe("Error: " + AI_UNREACHABLE));
    expect(console.error).toHaveBeenCalledWith(
      "[varqo] OpenAI call failed:",
      expect.any(TypeError),
    );
  });

  it("waits with a spinner, refuses a second send, and gives up after 30 seconds", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      chooseAi("gemini", { gemini: "k" });
      fake.answer("hang");
      const panel = open();
      panel.send("uno");
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(screen.getByText("Generando...")).toBeInTheDocument();
      panel.send("dos");
      expect(screen.getByRole("button", { name: "Enviar" })).toBeDisabled();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(29_000);
      });
      expect(screen.getByText("Generando...")).toBeInTheDocument();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1_000);
      });
      vi.useRealTimers();
      await waitFor(() => expect(panel.last()).toBe("Error: " + AI_TIMED_OUT));
      expect(screen.queryByText("Generando...")).toBeNull();
      expect(fake.received).toHaveLength(1);
      expect([...panel.messages()].map((m) => m.textContent)).not.toContain("dos");
    } finally {
      vi.useRealTimers();
    }
  });
});
