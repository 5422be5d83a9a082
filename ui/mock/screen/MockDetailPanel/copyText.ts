// Copying to the clipboard, where a refusal is only logged.
export function copyText(text: string) {
  navigator.clipboard?.writeText(text).catch((error) => {
    console.error("[varqo] clipboard:", error);
  });
}
