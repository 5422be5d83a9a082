// Records of the mock server commands that the page writes.

/** A mock record field; `type` is "string", "int", "bool" or "float". */
export type FieldDef = { name: string; type: string; value?: string };
