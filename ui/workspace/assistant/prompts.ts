// The two prompts sent to the AI services. Their wording and examples are
// what the services' answers are shaped by; change them with care.

export function mockPrompt(description: string): string {
  return [
    "Genera JSON válido para una API mock REST.",
    "",
    "Descripción del usuario: " + description,
    "",
    "REGLAS ESTRICTAS:",
    "1. Los fields deben coincidir EXACTAMENTE con los campos que el usuario menciona. No inventes campos extra. Si pide nombre, cantidad, descripcion — usá esos, no otros.",
    "2. Los tipos disponibles son: string, int, bool. Respetá los tipos que pide el usuario.",
    "3. sampleData: array de 3 objetos con datos realistas y variados para la entidad (productos, usuarios, etc). Valores int como números (sin comillas), bool como true/false (sin comillas), string con comillas.",
    "4. Los valores de ejemplo deben ser coherentes con la entidad: para productos usá nombres de productos reales (Laptop, Teclado, etc), NO nombres de personas.",
    "5. body: string con JSON realista que incluya todos los campos.",
    "",
    "Formato exacto (solo JSON, sin markdown ni explicaciones):",
    "{",
    '  "name": "Productos API",',
    '  "path": "/products",',
    '  "methods": ["GET", "POST"],',
    '  "fields": [{"name": "nombre", "type": "string"}, {"name": "cantidad", "type": "int"}],',
    '  "body": "{\\n  \\"nombre\\": \\"Laptop Gamer\\",\\n  \\"cantidad\\": 50\\n}",',
    '  "sampleData": [',
    '    {"nombre": "Teclado Mecánico", "cantidad": 120},',
    '    {"nombre": "Monitor 27\\" 4K", "cantidad": 45},',
    '    {"nombre": "Mouse Inalámbrico", "cantidad": 200}',
    "  ]",
    "}",
    "",
    "Generá SOLO el JSON:",
  ].join("\n");
}

export function flowPrompt(description: string): string {
  return [
    "Genera un diagrama de flujo de API en JSON.",
    "Descripción: " + description,
    "",
    "Formato:",
    "{",
    '  "nodes": [',
    '    {"type": "url", "position": {"x": 0, "y": 0}, "data": {"url": "...", "title": "...", "params": [], "headers": []}},',
    '    {"type": "method", "position": {"x": 300, "y": 0}, "data": {"method": "GET", "headers": [], "body": "", "bodyType": "json", "auth": "none", "authValue": "", "repeatCount": 1}}',
    "  ],",
    '  "edges": [{"source": "node-0", "target": "node-1", "animated": true}]',
    "}",
    "",
    'Reglas: type "url" o "method", position.x separados ~300px, edges conectan url→method, mínimo 2 nodos.',
    "",
    "Genera el JSON:",
  ].join("\n");
}
