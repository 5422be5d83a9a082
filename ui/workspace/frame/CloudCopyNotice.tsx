// A short word on cloud copies that have not gone: that the account backend
// cannot be reached, how many copies wait for it to answer, and why the
// backend refused any. Waiting copies go by themselves; the word goes with
// them.
import { useState } from "react";
import { OFFLINE_TEXT, useAccountStatus } from "../../account/accountStart";
import { useCloudCopyStatus } from "../../account/cloudSync";
import { CloudIcon } from "../../shell/icons";
import { CloseButton } from "../../shell/CloseButton";

export function waitingText(count: number): string {
  return count === 1
    ? "1 copia a la nube espera al servidor de cuentas; se enviará cuando responda."
    : `${count} copias a la nube esperan al servidor de cuentas; se enviarán cuando responda.`;
}

export function CloudCopyNotice() {
  const { waiting, failed } = useCloudCopyStatus();
  const offline = useAccountStatus((s) => s.offline);
  // A dismissed refusal stays away until another one comes.
  const [dismissed, setDismissed] = useState<string>("");
  const refusals = failed.join("\n") === dismissed ? [] : failed;
  if (!offline && waiting === 0 && refusals.length === 0) return null;
  return (
    <div
      role="status"
      className="flex max-w-sm items-start gap-2.5 rounded-lg border border-zinc-200 bg-white px-3.5 py-2.5 text-xs text-zinc-700 shadow-tinted-lg dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-200"
    >
      <CloudIcon size={15} className="mt-px shrink-0 text-zinc-500 dark:text-zinc-400" />
      <div className="flex flex-col gap-1">
        {offline && <p>{OFFLINE_TEXT}</p>}
        {waiting > 0 && <p>{waitingText(waiting)}</p>}
        {refusals.map((text) => (
          <p key={text} className="text-red-700 dark:text-red-300">
            {text}
          </p>
        ))}
      </div>
      {refusals.length > 0 && (
        <CloseButton
          label="Cerrar aviso"
          className="rounded p-0.5 text-zinc-500 hover:bg-zinc-100 dark:text-zinc-400 dark:hover:bg-zinc-800"
          size={12}
          onClose={() => setDismissed(failed.join("\n"))}
        />
      )}
    </div>
  );
}
