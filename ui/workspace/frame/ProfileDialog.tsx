import type { AccountUser } from "../../account/userStore";
import { defaultAction, Dialog, dialogCloseButton } from "../../shell/Dialog";

type ProfileUser = Pick<AccountUser, "name" | "email">;

/** The badge letter: the name's first letter, else the e-mail's, else "?". */
export function profileInitial(user: ProfileUser | null): string {
  const source = user?.name || user?.email || "";
  return source ? source[0].toUpperCase() : "?";
}

export function ProfileDialog({ user, onClose }: { user: ProfileUser | null; onClose(): void }) {
  return (
    <Dialog onClose={onClose} label="Perfil">
      <div className="flex flex-col items-center text-center">
        <span className="flex h-14 w-14 items-center justify-center rounded-full bg-emerald-500 text-xl font-bold text-white">
          {profileInitial(user)}
        </span>
        <div className="mt-3 text-sm font-semibold text-zinc-900 dark:text-zinc-100">
          {user?.name || "Sin nombre"}
        </div>
        {user?.email && (
          <div className="text-xs text-zinc-500 dark:text-zinc-400">{user.email}</div>
        )}
      </div>
      <button type="button" className={dialogCloseButton} onClick={onClose} {...defaultAction}>
        Cerrar
      </button>
    </Dialog>
  );
}
