// The new API's name, methods, port and path, each with what the checks
// found wrong in it.
import { mockMethods } from "../../operations";
import { errorText, input, label, MethodToggles, PortAndPath, toggled } from "../look";
import type { ApiForm } from "../useApiForm";

export function ApiBasics({ form }: { form: ApiForm }) {
  const { name, methods, path, port } = form.values;
  return (
    <>
      <label className="block">
        <span className={label}>Nombre</span>
        <input
          className={input}
          placeholder="Ej: Users API"
          value={name}
          onChange={(e) => form.set("name", e.target.value)}
        />
        {form.errors.name && <p className={errorText}>{form.errors.name}</p>}
      </label>

      <div>
        <span className={label}>Métodos</span>
        <MethodToggles
          methods={mockMethods}
          chosen={methods}
          onToggle={(m) => form.set("methods", toggled(methods, m))}
        />
        {form.errors.methods && <p className={errorText}>{form.errors.methods}</p>}
      </div>

      <PortAndPath
        port={port}
        path={path}
        onPort={(text) => form.set("port", text)}
        onPath={(text) => form.set("path", text)}
        errors={form.errors}
        placeholders={{ port: "34512", path: "api/users" }}
      />
    </>
  );
}
