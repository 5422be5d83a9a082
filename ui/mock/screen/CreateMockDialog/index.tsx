// "Nueva API de prueba": the form of a new API, filled by hand field by field
// or in a batch, from a template, from a description or from a cURL command
// (one file each beside this one), with its sample rows and a preview.
import { useState } from "react";
import { CloseButton } from "../../../shell/CloseButton";
import { defaultAction, Dialog } from "../../../shell/Dialog";
import { generateMockApiWithAi } from "../../../workspace/assistant/generate";
import type { GeneratedMockApi } from "../../../workspace/assistant/localGenerators";
import {
  previewResponse,
  rowOfFieldValues,
  type MockField,
  type SampleRow,
} from "../../sampleData";
import { iconButton, label, primaryButton, secondaryButton } from "../look";
import { useApiForm } from "../useApiForm";
import { AiEntry, type Proposal } from "./AiEntry";
import { ApiBasics } from "./ApiBasics";
import { BatchEntry } from "./BatchEntry";
import { CurlEntry, type CurlRequest } from "./CurlEntry";
import { FieldEntry } from "./FieldEntry";
import { Collapsible } from "./parts";
import { SampleRows } from "./SampleRows";
import { TemplateEntry, type MockTemplate } from "./TemplateEntry";

export type CreateMockDialogProps = {
  onClose(): void;
  onCreate(
    name: string,
    methods: string[],
    path: string,
    portText: string,
    fields: MockField[],
    rows: SampleRow[],
  ): boolean;
  /** The proposal from a description; the assistant's by default. */
  generate?(description: string): Promise<GeneratedMockApi>;
};

const emptyRow = (fields: MockField[]): SampleRow =>
  rowOfFieldValues(fields.map((field) => ({ ...field, value: undefined })));

export function CreateMockDialog({
  onClose,
  onCreate,
  generate = generateMockApiWithAi,
}: CreateMockDialogProps) {
  const form = useApiForm({ name: "", path: "", port: "", methods: ["GET"] });
  const [fields, setFields] = useState<MockField[]>([]);
  const [newType, setNewType] = useState("string");
  const [rows, setRows] = useState<SampleRow[]>([]);
  const [previewOpen, setPreviewOpen] = useState(false);

  const appendFields = (added: MockField[]) => {
    const all = [...fields, ...added];
    setFields(all);
    if (rows.length === 0) setRows([rowOfFieldValues(all)]);
  };

  const applyTemplate = (t: MockTemplate) => {
    form.fill({ name: t.name, path: t.path, methods: ["GET", "POST", "DELETE"] });
    setFields(t.fields);
    if (rows.length === 0) setRows([emptyRow(t.fields)]);
  };

  const applyProposal = (proposal: Proposal) => {
    form.fill({ name: proposal.name, path: proposal.path, methods: proposal.methods });
    setFields(proposal.fields);
    if (proposal.fields.length > 0) setNewType(proposal.fields[proposal.fields.length - 1].type);
    if (proposal.rows) setRows(proposal.rows);
  };

  const applyCurl = (request: CurlRequest) => {
    form.fill({ name: "API desde cURL", path: request.path, methods: [request.method] });
    if (request.fields !== undefined) {
      setFields(request.fields ?? []);
      if (request.fields && rows.length === 0) setRows([emptyRow(request.fields)]);
    }
  };

  const create = (withRows: boolean) => {
    const { name, methods, path, port } = form.values;
    if (form.check()) onCreate(name, methods, path, port, fields, withRows ? rows : []);
  };

  return (
    <Dialog
      onClose={onClose}
      label="Nueva API de prueba"
      className="flex w-[640px] flex-col"
      maxHeight="90vh"
    >
      <div className="mb-4 flex items-center justify-between">
        <h2 className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">
          Nueva API de prueba
        </h2>
        <CloseButton className={iconButton} onClose={onClose} />
      </div>

      {/* Only the form scrolls: the title and the buttons stay in view. */}
      <div className="-mx-5 flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-5 pb-1">
        <ApiBasics form={form} />

        <div>
          <span className={label}>Campos</span>
          <FieldEntry
            fields={fields}
            type={newType}
            onType={setNewType}
            onAdd={(field) => appendFields([field])}
            onRemove={(i) => setFields(fields.filter((_, j) => j !== i))}
          />
        </div>

        <BatchEntry onAdd={appendFields} />

        <TemplateEntry onTemplate={applyTemplate} />

        {fields.length > 0 && <SampleRows fields={fields} rows={rows} onRows={setRows} />}

        <Collapsible
          title="Vista previa respuesta"
          open={previewOpen}
          onToggle={() => setPreviewOpen(!previewOpen)}
        >
          <pre className="max-h-64 overflow-auto whitespace-pre-wrap break-all font-mono text-[11px] text-zinc-700 dark:text-zinc-200">
            {previewResponse(fields, rows)}
          </pre>
        </Collapsible>

        <AiEntry generate={generate} onProposal={applyProposal} />

        <CurlEntry onRequest={applyCurl} />
      </div>

      <div className="mt-4 flex shrink-0 justify-end gap-2 border-t border-zinc-200 pt-4 dark:border-zinc-800">
        <button type="button" className={secondaryButton} onClick={onClose}>
          Cancelar
        </button>
        <button type="button" className={secondaryButton} onClick={() => create(false)}>
          Crear sin registros
        </button>
        <button
          type="button"
          className={primaryButton}
          onClick={() => create(true)}
          {...defaultAction}
        >
          Crear API
        </button>
      </div>
    </Dialog>
  );
}
