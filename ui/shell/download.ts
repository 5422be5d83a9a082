// Saving a text the page made (a code export, a flow file, a mock API) as a
// file. The page only offers the file; where it lands is the shell's choice.

export const TEXT_FILE_TYPE = "text/plain;charset=utf-8";

export function downloadText(fileName: string, text: string, type: string = TEXT_FILE_TYPE): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The engine may read the file after the click returns; keep it a while.
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
  }
}
