import { AppLogo } from "../shell/AppLogo";

export interface LoginScreenProps {
  onSuccess: () => void;
}

// Guest entry only for now; the account sign-in methods join this screen later.
export function LoginScreen({ onSuccess }: LoginScreenProps) {
  return (
    <div className="flex min-h-screen items-center justify-center bg-zinc-50 px-6 dark:bg-zinc-950">
      <div className="flex w-full max-w-sm flex-col items-center">
        <div className="flex w-full flex-col items-center rounded-2xl border border-zinc-200 bg-white px-8 py-10 text-center shadow-tinted-md dark:border-zinc-800 dark:bg-zinc-900">
          <AppLogo size={48} />
          <h1 className="mt-5 text-2xl font-bold tracking-tight text-zinc-900 dark:text-zinc-100">
            Varqo
          </h1>
          <p className="mt-2 text-sm text-zinc-500 dark:text-zinc-400">
            Visual Node-Based API Client
          </p>
        </div>
        <button
          type="button"
          onClick={onSuccess}
          className="mt-6 text-sm font-medium text-zinc-500 underline-offset-4 transition-colors hover:text-zinc-900 hover:underline dark:text-zinc-400 dark:hover:text-zinc-100"
        >
          Entrar como invitado
        </button>
      </div>
    </div>
  );
}
