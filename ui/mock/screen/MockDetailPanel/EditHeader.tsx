// The head of the panel in edit mode: the API's name, port, path and methods
// as inputs, each with what the checks found wrong in it.
import { mockMethods } from "../../operations";
import { errorText, input, label, MethodToggles, PortAndPath, toggled } from "../look";
import type { ApiForm } from "../useApiForm";

export function EditHeader({ form }: { form: ApiForm }) {
  const { values, errors } = form;
  return (
    <div className="flex flex-col gap-3">
      <input
        aria-label="Nombre"
        className={input + " text-sm font-semibold"}
        value={values.name}
        onChange={(e) => form.set("name", e.target.value)}
      />
      {errors.name && <p className={errorText}>{errors.name}</p>}
      <PortAndPath
        port={values.port}
        path={values.path}
        onPort={(text) => form.set("port", text)}
        onPath={(text) => form.set("path", text)}
        errors={errors}
      />
      <div>
        <span className={label}>Métodos</span>
        <MethodToggles
          methods={mockMethods}
          chosen={values.methods}
          onToggle={(method) => form.set("methods", toggled(values.methods, method))}
        />
        {errors.methods && <p className={errorText}>{errors.methods}</p>}
      </div>
    </div>
  );
}
