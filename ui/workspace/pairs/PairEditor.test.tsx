import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import type { HeaderPair } from "../records";
import { PairEditor } from "./PairEditor";

function Owner({
  initial,
  onChange,
}: {
  initial: HeaderPair[];
  onChange?: (p: HeaderPair[]) => void;
}) {
  const [pairs, setPairs] = useState(initial);
  return (
    <PairEditor
      pairs={pairs}
      onChange={(p) => {
        onChange?.(p);
        setPairs(p);
      }}
      keyLabel="Header"
    />
  );
}

describe("PairEditor", () => {
  it("with no pairs shows only the add button; adding gives one empty row", () => {
    render(<Owner initial={[]} />);
    expect(screen.queryAllByRole("textbox")).toHaveLength(0);
    fireEvent.click(screen.getByText("+ Añadir"));
    const inputs = screen.getAllByRole("textbox");
    expect(inputs).toHaveLength(2);
    expect(inputs.map((i) => (i as HTMLInputElement).value)).toEqual(["", ""]);
    expect(inputs[0]).toHaveAttribute("placeholder", "Header");
    expect(inputs[1]).toHaveAttribute("placeholder", "Value");
  });

  it("replaces only the edited field and keeps the input in place while typing", () => {
    const seen = vi.fn();
    render(
      <Owner
        initial={[
          { key: "a", value: "1" },
          { key: "b", value: "2" },
        ]}
        onChange={seen}
      />,
    );
    const valueB = screen.getByDisplayValue("2");
    valueB.focus();
    fireEvent.change(valueB, { target: { value: "22" } });
    expect(seen).toHaveBeenLastCalledWith([
      { key: "a", value: "1" },
      { key: "b", value: "22" },
    ]);
    // Same element, still focused: the row kept its identity.
    expect(screen.getByDisplayValue("22")).toBe(valueB);
    expect(document.activeElement).toBe(valueB);
  });

  it("removes exactly the clicked row", () => {
    const seen = vi.fn();
    render(
      <Owner
        initial={[
          { key: "a", value: "1" },
          { key: "b", value: "2" },
        ]}
        onChange={seen}
      />,
    );
    fireEvent.click(screen.getAllByLabelText("Quitar")[0]);
    expect(seen).toHaveBeenLastCalledWith([{ key: "b", value: "2" }]);
    expect(screen.getAllByRole("textbox").map((i) => (i as HTMLInputElement).value)).toEqual([
      "b",
      "2",
    ]);
  });
});
