// The engine words the checks of a form (required, e-mail, minimum length,
// ...) in the desktop's language; the app speaks Spanish whatever that is.
// Every control of a form carries its check's message in Spanish as its own,
// kept up to date as the form is used, so the bubble the engine shows when a
// form is sent reads Spanish. The checks themselves stay the engine's.

type Control = HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement;

/** What a control that fails its checks says, in Spanish; empty when it passes. */
export function spanishMessage(
  control: Pick<HTMLInputElement, "type" | "value" | "minLength" | "maxLength" | "min" | "max"> & {
    validity: Omit<ValidityState, "customError" | "valid">;
  },
): string {
  const v = control.validity;
  const length = control.value.length;
  if (v.valueMissing)
    return control.type === "checkbox"
      ? "Marcá esta casilla para continuar."
      : control.type.startsWith("select")
        ? "Elegí una opción de la lista."
        : "Completá este campo.";
  if (v.typeMismatch)
    return control.type === "email"
      ? "Ingresá una dirección de correo electrónico válida."
      : control.type === "url"
        ? "Ingresá una dirección web válida."
        : "Ingresá un valor válido.";
  if (v.tooShort) return `Usá al menos ${control.minLength} caracteres (ahora hay ${length}).`;
  if (v.tooLong) return `Usá como máximo ${control.maxLength} caracteres (ahora hay ${length}).`;
  if (v.badInput)
    return control.type === "number" ? "Ingresá un número." : "Ingresá un valor válido.";
  if (v.rangeUnderflow) return `El valor debe ser ${control.min} o más.`;
  if (v.rangeOverflow) return `El valor debe ser ${control.max} o menos.`;
  if (v.patternMismatch) return "Respetá el formato pedido.";
  if (v.stepMismatch) return "Ingresá un valor válido.";
  return "";
}

const isControl = (el: unknown): el is Control =>
  el instanceof HTMLInputElement ||
  el instanceof HTMLTextAreaElement ||
  el instanceof HTMLSelectElement;

/** The control's own Spanish message for the checks it fails now. */
function renew(control: Control): void {
  control.setCustomValidity("");
  control.setCustomValidity(spanishMessage(control as HTMLInputElement));
}

// Any use of a form may change what its controls fail (typing, or a switch
// that changes a check, as the sign-up tab's minimum length does): every
// control of that form is renewed before the engine checks it.
function onUse(event: Event): void {
  const target = event.target;
  const form =
    isControl(target) || target instanceof HTMLButtonElement
      ? target.form
      : target instanceof Element
        ? target.closest("form")
        : null;
  if (form) {
    for (const el of form.elements) if (isControl(el)) renew(el);
  } else if (isControl(target)) {
    renew(target);
  }
}

function onInvalid(event: Event): void {
  if (isControl(event.target)) renew(event.target);
}

/** Gives every form of the document Spanish check messages; answers the undoing. */
export function installFormMessages(doc: Document = document): () => void {
  const uses = ["input", "change", "click", "keydown"] as const;
  for (const type of uses) doc.addEventListener(type, onUse, true);
  doc.addEventListener("invalid", onInvalid, true);
  return () => {
    for (const type of uses) doc.removeEventListener(type, onUse, true);
    doc.removeEventListener("invalid", onInvalid, true);
  };
}
