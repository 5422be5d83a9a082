// The notices over the API shown: the list could not be stored, the list
// holds more APIs than the cap, and servers were restarted at the opening.
import { countOf, inNumber } from "../../../shell/words";
import { MOCK_API_LIMIT, type MockApi } from "../../mockApis";

export function ScreenNotices({
  storeProblem,
  count,
  restored,
  onDismissRestored,
}: {
  storeProblem: string | null;
  /** How many APIs the list holds. */
  count: number;
  restored: MockApi[];
  onDismissRestored(): void;
}) {
  return (
    <>
      {storeProblem && (
        <p
          role="alert"
          className="mx-4 mt-3 rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-xs text-red-700 dark:border-red-900 dark:bg-red-950/60 dark:text-red-300"
        >
          {storeProblem}
        </p>
      )}
      {count > MOCK_API_LIMIT && (
        <p className="mx-4 mt-3 rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-xs text-amber-800 dark:border-amber-900 dark:bg-amber-950/60 dark:text-amber-300">
          {"Hay " +
            count +
            " APIs de prueba y el límite es " +
            MOCK_API_LIMIT +
            ": se conservan todas, pero no se pueden crear más hasta que elimines algunas."}
        </p>
      )}
      {restored.length > 0 && (
        <div className="mx-4 mt-3 flex items-center gap-3 rounded-lg border border-emerald-200 bg-emerald-50 px-3 py-2 text-xs text-emerald-800 dark:border-emerald-900 dark:bg-emerald-950/60 dark:text-emerald-300">
          <span className="flex-1">
            {countOf(restored.length, "servidor") +
              " " +
              inNumber(restored.length, "restaurado") +
              " automáticamente."}
          </span>
          <button
            type="button"
            className="rounded-md px-2 py-0.5 font-semibold hover:bg-emerald-100 dark:hover:bg-emerald-900"
            onClick={onDismissRestored}
          >
            OK
          </button>
        </div>
      )}
    </>
  );
}
