// "Datos de ejemplo": the new API's sample rows, with a row added empty or
// five generated.
import {
  generateSampleRows,
  rowOfFieldValues,
  type MockField,
  type SampleRow,
} from "../../sampleData";
import { label, secondaryButton } from "../look";
import { SampleRowsEditor } from "../SampleRowsEditor";

export function SampleRows({
  fields,
  rows,
  onRows,
}: {
  fields: MockField[];
  rows: SampleRow[];
  onRows(rows: SampleRow[]): void;
}) {
  return (
    <div>
      <span className={label}>Datos de ejemplo</span>
      <SampleRowsEditor fields={fields} rows={rows} onRows={onRows} live />
      <div className="mt-2 flex gap-1.5">
        <button
          type="button"
          className={secondaryButton}
          onClick={() => onRows([...rows, rowOfFieldValues(fields)])}
        >
          Añadir registro
        </button>
        <button
          type="button"
          className={secondaryButton}
          onClick={() => onRows(generateSampleRows(fields, 5))}
        >
          Generar 5 filas
        </button>
      </div>
    </div>
  );
}
