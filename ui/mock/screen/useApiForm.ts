// The values of an API's name, methods, path and port as typed, with what the
// checks found wrong in them. The new API dialog and the panel's edit mode
// both hold one.
import { useState } from "react";
import { formErrors, isValidForm, type FormErrors } from "../operations";

export type ApiFormValues = { name: string; path: string; port: string; methods: string[] };

export type ApiForm = ReturnType<typeof useApiForm>;

export function useApiForm(initial: ApiFormValues) {
  const [values, setValues] = useState(initial);
  const [errors, setErrors] = useState<FormErrors>({});
  return {
    values,
    errors,
    /** Sets one value and clears that value's error. */
    set<K extends keyof ApiFormValues>(key: K, value: ApiFormValues[K]) {
      setValues((v) => ({ ...v, [key]: value }));
      setErrors(({ [key]: _, ...rest }) => rest);
    },
    /** Sets several values at once, as a template does; no error stays. */
    fill(change: Partial<ApiFormValues>) {
      setValues((v) => ({ ...v, ...change }));
      setErrors({});
    },
    /** Runs the checks, shows what they found, and answers whether all passed. */
    check(): boolean {
      const found = formErrors(values.name, values.methods, values.path, values.port);
      setErrors(found);
      return isValidForm(found);
    },
  };
}
