// One line of inputs per sample row, one input per field, and a remove button.
import type { MockField, SampleRow } from "../sampleData";
import { iconButton, input } from "./look";

const cellOf = (row: SampleRow, name: string) =>
  Object.prototype.hasOwnProperty.call(row, name) ? row[name] : "";

/**
 * `live`: every keystroke changes the rows, and a string field with a
 * maximum length cuts the text to it. Otherwise a cell's change takes effect
 * when its input loses focus, so typing does not rewrite the API each time.
 */
export function SampleRowsEditor({
  fields,
  rows,
  onRows,
  live,
}: {
  fields: MockField[];
  rows: SampleRow[];
  onRows(rows: SampleRow[]): void;
  live: boolean;
}) {
  const setCell = (index: number, field: MockField, text: string) => {
    const cut =
      live && field.type === "string" && field.maxLength ? text.slice(0, field.maxLength) : text;
    onRows(rows.map((row, i) => (i === index ? { ...row, [field.name]: cut } : row)));
  };
  return (
    <div className="flex flex-col gap-1.5">
      {rows.map((row, i) => (
        // Keyed by content when committed on blur: a removed row must not leave stale text behind.
        <div key={live ? i : i + ":" + JSON.stringify(row)} className="flex items-center gap-1.5">
          {fields.map((field, j) => (
            <input
              key={j}
              aria-label={field.name + " " + (i + 1)}
              className={input + " min-w-0 flex-1"}
              placeholder={field.name}
              {...(live
                ? {
                    value: cellOf(row, field.name),
                    onChange: (e) => setCell(i, field, e.target.value),
                  }
                : {
                    defaultValue: cellOf(row, field.name),
                    onBlur: (e) => {
                      if (e.target.value !== cellOf(row, field.name)) {
                        setCell(i, field, e.target.value);
                      }
                    },
                  })}
            />
          ))}
          <button
            type="button"
            aria-label={"Quitar registro " + (i + 1)}
            className={iconButton}
            onClick={() => onRows(rows.filter((_, k) => k !== i))}
          >
            ×
          </button>
        </div>
      ))}
    </div>
  );
}
