import { fireEvent, render, screen } from "@testing-library/react";
import { useScreenStore } from "../../shell/screenStore";
import { useAiSettingsStore } from "../assistant/aiSettingsStore";
import { SettingsScreen } from "./SettingsScreen";

beforeEach(() => {
  localStorage.clear();
  useAiSettingsStore.setState({ provider: "local", keys: { gemini: "", openai: "" } });
  // Without the shell, storing a typed key fails and says so in the console.
  vi.spyOn(console, "error").mockImplementation(() => {});
  useScreenStore.setState({ screen: "settings" });
});
afterEach(() => vi.restoreAllMocks());

describe("SettingsScreen", () => {
  it("draws the header and goes back to the main screen", () => {
    render(<SettingsScreen />);
    expect(screen.getByText("Varqo")).toBeInTheDocument();
    expect(screen.getByRole("img", { name: "Varqo logo" })).toHaveAttribute("width", "22");
    expect(screen.getByRole("heading", { name: "Configuración" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Volver" }));
    expect(useScreenStore.getState().screen).toBe("main");
  });

  it("chooses the provider and shows and edits that service's own key, keeping both while Local", () => {
    useAiSettingsStore.setState({ keys: { gemini: "AIza-1", openai: "" } });
    render(<SettingsScreen />);
    expect(screen.queryByLabelText("API Key")).toBeNull();
    expect(screen.getByRole("button", { name: "Local" })).toHaveAttribute("aria-pressed", "true");

    fireEvent.click(screen.getByRole("button", { name: "Gemini" }));
    expect(localStorage.getItem("varqo-ai-provider")).toBe("gemini");
    const key = () => screen.getByLabelText("API Key");
    expect(key()).toHaveAttribute("type", "password");
    expect(key()).toHaveAttribute("placeholder", "AIza...");
    expect(key()).toHaveValue("AIza-1");

    fireEvent.click(screen.getByRole("button", { name: "OpenAI" }));
    expect(key()).toHaveAttribute("placeholder", "sk-...");
    expect(key()).toHaveValue("");
    fireEvent.change(key(), { target: { value: "sk-2" } });
    fireEvent.click(screen.getByRole("button", { name: "Gemini" }));
    expect(key()).toHaveValue("AIza-1");
    fireEvent.change(key(), { target: { value: "AIza-3" } });

    fireEvent.click(screen.getByRole("button", { name: "Local" }));
    expect(screen.queryByLabelText("API Key")).toBeNull();
    expect(useAiSettingsStore.getState().keys).toEqual({ gemini: "AIza-3", openai: "sk-2" });
  });
});
