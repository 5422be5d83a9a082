import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { Dialog } from "./Dialog";

// A dialog that opens a second one over itself, as a confirmation would.
function Stacked({ onKeyBehind }: { onKeyBehind(key: string): void }) {
  const [outer, setOuter] = useState(true);
  const [inner, setInner] = useState(true);
  return (
    <div onKeyDown={(e) => onKeyBehind(e.key)}>
      <input aria-label="behind" />
      {outer && (
        <Dialog label="Exterior" onClose={() => setOuter(false)}>
          <input aria-label="field" />
          {inner && (
            <Dialog label="Interior" onClose={() => setInner(false)}>
              <p>?</p>
            </Dialog>
          )}
        </Dialog>
      )}
    </div>
  );
}

describe("Dialog", () => {
  it("closes on Escape one dialog at a time, the newest first, and keeps keys from the page until the last is gone", () => {
    const behind: string[] = [];
    render(<Stacked onKeyBehind={(key) => behind.push(key)} />);
    const field = screen.getByLabelText("field");

    // The field lies under the inner dialog: a key there does nothing.
    fireEvent.keyDown(field, { key: "a" });
    expect(screen.getAllByRole("dialog")).toHaveLength(2);

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.getAllByRole("dialog").map((d) => d.getAttribute("aria-label"))).toEqual([
      "Exterior",
    ]);
    // The outer dialog has the keyboard again.
    expect(field).toHaveFocus();
    fireEvent.keyDown(field, { key: "b" });

    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(behind).toEqual([]);

    // With no dialog open, Escape reaches the page again.
    fireEvent.keyDown(screen.getByLabelText("behind"), { key: "Escape" });
    expect(behind).toEqual(["Escape"]);
  });
});
