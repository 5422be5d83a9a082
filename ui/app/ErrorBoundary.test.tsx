import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { MockInstance } from "vitest";
import { ErrorBoundary } from "./ErrorBoundary";

let failWith: unknown = undefined;

function Child() {
  if (failWith !== undefined) throw failWith;
  return <p>contenido</p>;
}

// React reports render errors to the window as well; keep them out of the output.
const quiet = (event: ErrorEvent) => event.preventDefault();

describe("ErrorBoundary", () => {
  let consoleError: MockInstance<typeof console.error>;
  beforeEach(() => {
    consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    window.addEventListener("error", quiet);
  });
  afterEach(() => {
    window.removeEventListener("error", quiet);
    consoleError.mockRestore();
    failWith = undefined;
  });

  it("renders its children while nothing fails", () => {
    render(
      <ErrorBoundary>
        <Child />
      </ErrorBoundary>,
    );
    expect(screen.getByText("contenido")).toBeInTheDocument();
    expect(screen.queryByText("Algo salió mal")).not.toBeInTheDocument();
  });

  it.each([
    [
      "an error with a message",
      new Error("Cannot read properties of undefined"),
      "Cannot read properties of undefined",
    ],
    ["a thrown text", "boom", "Error inesperado en la interfaz"],
    ["an error with an empty message", new Error(""), "Error inesperado en la interfaz"],
  ])("shows the error screen for %s", (_, thrown, shown) => {
    failWith = thrown;
    render(
      <ErrorBoundary>
        <Child />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("heading", { name: "Algo salió mal" })).toBeInTheDocument();
    expect(screen.getByText(shown)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Reintentar" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Recargar" })).toBeInTheDocument();

    const line = consoleError.mock.calls.find((c) => c[0] === "[varqo] ErrorBoundary caught:");
    expect(line?.[1]).toBe(thrown);
    expect(String(line?.[2])).toContain("Child");
  });

  it("Reintentar renders the children again", async () => {
    failWith = new Error("una vez");
    render(
      <ErrorBoundary>
        <Child />
      </ErrorBoundary>,
    );
    expect(screen.getByText("una vez")).toBeInTheDocument();

    failWith = undefined;
    await userEvent.click(screen.getByRole("button", { name: "Reintentar" }));
    expect(screen.getByText("contenido")).toBeInTheDocument();
    expect(screen.queryByText("Algo salió mal")).not.toBeInTheDocument();
  });
});
