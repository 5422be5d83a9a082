import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFormMessages, spanishMessage } from "./formMessages";

const passing = {
  valueMissing: false,
  typeMismatch: false,
  patternMismatch: false,
  tooLong: false,
  tooShort: false,
  rangeUnderflow: false,
  rangeOverflow: false,
  stepMismatch: false,
  badInput: false,
};
const control = { type: "text", value: "", minLength: -1, maxLength: -1, min: "", max: "" };

describe("spanishMessage", () => {
  it.each([
    ["a required field left empty", {}, { valueMissing: true }, "Completá este campo."],
    [
      "a required box left unticked",
      { type: "checkbox" },
      { valueMissing: true },
      "Marcá esta casilla para continuar.",
    ],
    [
      "an e-mail without its @",
      { type: "email", value: "ana" },
      { typeMismatch: true },
      "Ingresá una dirección de correo electrónico válida.",
    ],
    [
      "a password too short",
      { type: "password", value: "abc", minLength: 8 },
      { tooShort: true },
      "Usá al menos 8 caracteres (ahora hay 3).",
    ],
    [
      "a number below its least",
      { type: "number", value: "0", min: "1" },
      { rangeUnderflow: true },
      "El valor debe ser 1 o más.",
    ],
    ["a field that passes", { value: "ok" }, {}, ""],
  ])("words %s in Spanish", (_, own, failing, said) => {
    expect(spanishMessage({ ...control, ...own, validity: { ...passing, ...failing } })).toBe(said);
  });
});

describe("installFormMessages", () => {
  function Form({ optional, onSubmit }: { optional: boolean; onSubmit(): void }) {
    return (
      <form
        onSubmit={(e) => {
          e.preventDefault();
          onSubmit();
        }}
      >
        <input aria-label="Correo" type="email" required />
        <input aria-label="Clave" required={!optional} />
        <button type="submit">Enviar</button>
      </form>
    );
  }

  it("gives the form's checks Spanish messages, and lets the form go once they pass", async () => {
    const undo = installFormMessages();
    onTestFinished(undo);
    const sent = vi.fn();
    const user = userEvent.setup();
    const { rerender } = render(<Form optional={false} onSubmit={sent} />);
    await user.click(screen.getByRole("button", { name: "Enviar" }));
    expect(sent).not.toHaveBeenCalled();
    expect((screen.getByLabelText("Correo") as HTMLInputElement).validationMessage).toBe(
      "Completá este campo.",
    );
    await user.type(screen.getByLabelText("Correo"), "ana");
    expect((screen.getByLabelText("Correo") as HTMLInputElement).validationMessage).toBe(
      "Ingresá una dirección de correo electrónico válida.",
    );
    await user.type(screen.getByLabelText("Correo"), "@example.com");
    expect((screen.getByLabelText("Clave") as HTMLInputElement).validationMessage).toBe(
      "Completá este campo.",
    );
    // A check that goes away without typing (as the sign-up tab's minimum
    // length does on the sign-in tab) leaves no message behind to hold the form.
    rerender(<Form optional onSubmit={sent} />);
    await user.click(screen.getByLabelText("Correo"));
    expect((screen.getByLabelText("Clave") as HTMLInputElement).validity.valid).toBe(true);
    await user.click(screen.getByRole("button", { name: "Enviar" }));
    expect(sent).toHaveBeenCalledTimes(1);
  });
});
