// Edits a URL node: group name, base address, headers and query parameters.
import type { NodeDataPatch, UrlFlowNode } from "../records";
import { PairEditor } from "../pairs/PairEditor";
import { URL_PLACEHOLDER } from "./UrlNode";
import { FieldLabel, textInput } from "../widgets/fields";

export type UrlInspectorProps = {
  node: UrlFlowNode;
  setNodeData(nodeId: string, fields: NodeDataPatch): void;
};

export function UrlInspector({ node, setNodeData }: UrlInspectorProps) {
  const { data, id } = node;
  return (
    <div className="flex flex-col gap-4">
      <label>
        <FieldLabel>Nombre del grupo</FieldLabel>
        <input
          className={textInput}
          placeholder="e.g. Obtener usuario"
          value={data.title ?? ""}
          onChange={(e) => setNodeData(id, { title: e.target.value })}
        />
      </label>
      <label>
        <FieldLabel>URL</FieldLabel>
        <input
          className={textInput + " font-mono"}
          placeholder={URL_PLACEHOLDER}
          value={data.url ?? ""}
          onChange={(e) => setNodeData(id, { url: e.target.value })}
        />
      </label>
      <div>
        <FieldLabel>Headers</FieldLabel>
        <PairEditor
          pairs={data.headers ?? []}
          onChange={(headers) => setNodeData(id, { headers })}
        />
      </div>
      <div>
        <FieldLabel>Query Params</FieldLabel>
        <PairEditor pairs={data.params ?? []} onChange={(params) => setNodeData(id, { params })} />
      </div>
    </div>
  );
}
