import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { Modal } from "./Modal";

// A dialog that opens a second one over itself, as a confirmation would.
function Stacked({ onKeyBehind }: { onKeyBehind(key: string): void }) {
  const [outer, setOuter] = useState(true);
  const [inner, setInner] = useState(true);
  return (
    <div onKeyDown={(e) => onKeyBehind(e.key)}>
      <input aria-label="behind" />
      {outer && (
        <Modal label="Exterior" onClose={() => setOuter(false)}>
          <input aria-label="field" />
          {inner && (
            <Modal label="Interior" onClose={() => setInner(false)}>
              <p>?</p>
            </Modal>
          )}
        </Modal>
      )}
    </div>
  );
}

describe("Modal", () => {
  it("closes on Escape one dialog at a time, the newest first, and keeps that Escape from the page", () => {
    const behind: string[] = [];
    render(<Stacked onKeyBehind={(key) => behind.push(key)} />);
    const field = screen.getByLabelText("field");

    fireEvent.keyDown(field, { key: "a" });
    expect(screen.getAllByRole("dialog")).toHaveLength(2);

    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.getAllByRole("dialog").map((d) => d.getAttribute("aria-label"))).toEqual([
      "Exterior",
    ]);

    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(behind).toEqual(["a"]);

    // With no dialog open, Escape reaches the page again.
    fireEvent.keyDown(screen.getByLabelText("behind"), { key: "Escape" });
    expect(behind).toEqual(["a", "Escape"]);
  });
});
