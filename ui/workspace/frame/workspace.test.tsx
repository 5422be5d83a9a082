import { fireEvent, render, screen } from "@testing-library/react";
import { MainWorkspace } from "../MainWorkspace";
import { installCanvasPolyfills } from "../canvas/testing/polyfills";
import { useUndoStore } from "../undo/undoStore";

installCanvasPolyfills();

beforeEach(() => {
  localStorage.clear();
  useUndoStore.setState({ past: [], future: [] });
});

function openPalette() {
  fireEvent.click(screen.getByText("Hacer peticiones"));
}

describe("MainWorkspace", () => {
  it("adds nodes from the palette with distinct ids, and the top bar's undo removes the last", async () => {
    render(<MainWorkspace />);
    openPalette();
    fireEvent.click(screen.getByTestId("palette-get"));
    fireEvent.click(screen.getByTestId("palette-get"));
    expect(await screen.findAllByTestId("request-node")).toHaveLength(2);
    const ids = Array.from(document.querySelectorAll(".react-flow__node")).map((n) =>
      n.getAttribute("data-id"),
    );
    expect(new Set(ids).size).toBe(2);
    expect(screen.getByTestId("undo-count")).toHaveTextContent("2");
    fireEvent.click(screen.getByLabelText("Deshacer (Ctrl+Z)"));
    expect(screen.getAllByTestId("request-node")).toHaveLength(1);
    expect(screen.getByTestId("undo-count")).toHaveTextContent("1");
  });
});
