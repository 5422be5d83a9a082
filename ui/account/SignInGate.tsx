import type { ReactNode } from "react";

export type SignInGateProps = {
  /** The text of the dialog that asks a guest to sign in. */
  label: string;
  children: ReactNode;
};

/** Wraps a control reserved for signed-in users; open to everyone until the gate's dialog lands. */
export function SignInGate({ children }: SignInGateProps) {
  return <>{children}</>;
}
