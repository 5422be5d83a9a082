import { fireEvent, render, screen } from "@testing-library/react";
import { useScreenStore } from "../../shell/screenStore";
import { useAiSettingsStore } from "../assistant/aiSettingsStore";
import { SettingsScreen } from "./SettingsScreen";

beforeEach(() => {
  localStorage.clear();
  useAiSettingsStore.setState({ provider: "local", apiKey: "" });
  useScreenStore.setState({ screen: "settings" });
});

describe("SettingsScreen", () => {
  it("draws the header and goes back to the main screen", () => {
    render(<SettingsScreen />);
    expect(screen.getByText("Varqo")).toBeInTheDocument();
    expect(screen.getByRole("img", { name: "Varqo logo" })).toHaveAttribute("width", "22");
    expect(screen.getByRole("heading", { name: "Configuración" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Volver" }));
    expect(useScreenStore.getState().screen).toBe("main");
  });

  it("chooses the provider and takes the key only for a service, keeping it while Local", () => {
    const write = vi.fn();
    useAiSettingsStore.setState({
      setApiKey: (apiKey: string) => {
        write(apiKey);
        useAiSettingsStore.setState({ apiKey });
      },
    });
    render(<SettingsScreen />);
    expect(screen.queryByLabelText("API Key")).toBeNull();
    expect(screen.getByRole("button", { name: "Local" })).toHaveAttribute("aria-pressed", "true");

    fireEvent.click(screen.getByRole("button", { name: "Gemini" }));
    expect(localStorage.getItem("varqo-ai-provider")).toBe("gemini");
    const key = screen.getByLabelText("API Key");
    expect(key).toHaveAttribute("type", "password");
    expect(key).toHaveAttribute("placeholder", "AIza...");
    fireEvent.change(key, { target: { value: "AIza-1" } });
    expect(write).toHaveBeenCalledWith("AIza-1");

    fireEvent.click(screen.getByRole("button", { name: "OpenAI" }));
    expect(screen.getByLabelText("API Key")).toHaveAttribute("placeholder", "sk-...");
    fireEvent.click(screen.getByRole("button", { name: "Local" }));
    expect(screen.queryByLabelText("API Key")).toBeNull();
    expect(useAiSettingsStore.getState().apiKey).toBe("AIza-1");
  });
});
