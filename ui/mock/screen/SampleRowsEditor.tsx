// The sample rows as a table: one column per field under its name, one line
// per row with a remove button. Wide tables scroll sideways rather than
// squeezing each value out of sight.
import { useEffect, useState } from "react";
import type { MockField, SampleRow } from "../sampleData";
import { iconButton, input } from "./look";

const cellOf = (row: SampleRow, name: string) =>
  Object.prototype.hasOwnProperty.call(row, name) ? row[name] : "";

/**
 * `live`: every keystroke changes the rows, and a string field with a
 * maximum length cuts the text to it. Otherwise a cell's change takes effect
 * when its input loses focus, so typing does not rewrite the API each time;
 * until then the text lives in a draft here. The inputs keep their places
 * when a change comes back, so Tab moves on to the next cell as usual.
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
  const [draft, setDraft] = useState(rows);
  // Rows that come back (a commit, a removal, a generation) replace the draft.
  useEffect(() => setDraft(rows), [rows]);
  const shown = live ? rows : draft;

  const withCell = (list: SampleRow[], index: number, field: MockField, text: string) =>
    list.map((row, i) => (i === index ? { ...row, [field.name]: text } : row));
  const change = (index: number, field: MockField, text: string) => {
    if (!live) {
      setDraft((list) => withCell(list, index, field, text));
      return;
    }
    const cut = field.type === "string" && field.maxLength ? text.slice(0, field.maxLength) : text;
    onRows(withCell(rows, index, field, cut));
  };
  const commit = (index: number, field: MockField, text: string) => {
    if (!live && rows[index] && text !== cellOf(rows[index], field.name)) {
      onRows(withCell(rows, index, field, text));
    }
  };

  return (
    <div className="max-w-full overflow-x-auto">
      <table className="border-separate border-spacing-1 text-left">
        <thead>
          <tr>
            {fields.map((field, j) => (
              <th
                key={j}
                scope="col"
                className="whitespace-nowrap px-1 font-mono text-[10px] font-semibold text-zinc-500 dark:text-zinc-400"
              >
                {field.name}
              </th>
            ))}
            <th aria-label="Quitar" />
          </tr>
        </thead>
        <tbody>
          {shown.map((row, i) => (
            <tr key={i}>
              {fields.map((field, j) => (
                <td key={j}>
                  <input
                    aria-label={field.name + " " + (i + 1)}
                    className={input + " min-w-[8rem]"}
                    placeholder={field.name}
                    value={cellOf(row, field.name)}
                    onChange={(e) => change(i, field, e.target.value)}
                    onBlur={(e) => commit(i, field, e.target.value)}
                  />
                </td>
              ))}
              <td>
                <button
                  type="button"
                  aria-label={"Quitar registro " + (i + 1)}
                  className={iconButton}
                  onClick={() => onRows(rows.filter((_, k) => k !== i))}
                >
                  ×
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
