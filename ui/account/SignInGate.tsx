import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { defaultAction, Dialog } from "../shell/Dialog";
import { useScreenStore } from "../shell/screenStore";
import { backend } from "./backend";
import { PadlockIcon } from "../shell/icons";
import { useUserStore } from "./userStore";

export type SignInGateProps = {
  /** The text of the dialog that asks a guest to sign in. */
  label: string;
  children: ReactNode;
};

/**
 * Wraps a control reserved for signed-in users. For a guest the control is
 * shown but out of reach (no pointer, no keyboard focus); using it opens a
 * dialog that offers the sign-in screen. An installation without an account
 * backend has only guests, who then use every control.
 */
export function SignInGate({ children, label }: SignInGateProps) {
  const user = useUserStore((s) => s.user);
  const [open, setOpen] = useState(false);
  const inner = useRef<HTMLDivElement>(null);

  // React 18 does not know `inert`; without it Tab and Enter would still
  // reach the control behind the layer.
  useEffect(() => {
    if (!user) inner.current?.setAttribute("inert", "");
  }, [user]);

  if (user || !backend) return <>{children}</>;

  const openDialog = () => setOpen(true);
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      openDialog();
    }
  };

  return (
    <>
      <div
        role="button"
        tabIndex={0}
        aria-label={label}
        data-testid="sign-in-gate"
        className="relative cursor-pointer"
        onClickCapture={(e) => {
          // Whatever inside was clicked, the control never hears of it.
          e.stopPropagation();
          e.preventDefault();
          openDialog();
        }}
        onKeyDown={onKeyDown}
      >
        <div ref={inner} className="pointer-events-none">
          {children}
        </div>
        <div className="absolute inset-0 cursor-pointer" aria-hidden="true" />
      </div>
      {open && <GateDialog label={label} onClose={() => setOpen(false)} />}
    </>
  );
}

// Light in both themes.
function GateDialog({ label, onClose }: { label: string; onClose(): void }) {
  const signIn = useScreenStore((s) => s.signInFromWorkspace);
  return (
    <Dialog
      label="Función bloqueada"
      onClose={onClose}
      portal
      bare
      testId="sign-in-gate-backdrop"
      className="w-80 rounded-2xl border border-zinc-200 bg-white p-6 text-center shadow-tinted-lg"
    >
      <span className="mx-auto flex h-12 w-12 items-center justify-center rounded-full bg-zinc-100 text-zinc-700">
        <PadlockIcon size={22} />
      </span>
      <h2 className="mt-4 text-base font-semibold text-zinc-900">Función bloqueada</h2>
      <p className="mt-1.5 text-sm text-zinc-500">{label}</p>
      <div className="mt-5 flex flex-col gap-2">
        <button
          type="button"
          className="h-10 rounded-lg bg-zinc-900 text-sm font-semibold text-white transition-colors hover:bg-zinc-700"
          onClick={() => {
            onClose();
            signIn();
          }}
          {...defaultAction}
        >
          Iniciar sesión
        </button>
        <button
          type="button"
          className="h-10 rounded-lg text-sm font-medium text-zinc-600 transition-colors hover:bg-zinc-100"
          onClick={onClose}
        >
          Ahora no
        </button>
      </div>
    </Dialog>
  );
}
