import { placeholderBaseUrl } from "../records";
import { AI_TIMED_OUT } from "./aiText";
import {
  generateFlowWithAi,
  generateMockApiWithAi,
  NOT_A_FLOW,
  readProposedFlow,
} from "./generate";
import {
  detectMethods,
  EXAMPLE_EMAIL,
  generateFlowLocally,
  generateMockApiLocally,
} from "./localGenerators";
import { flowPrompt, mockPrompt } from "./prompts";
import { chooseAi } from "./testing/aiSettings";
import { geminiText, openAiText, startFakeAi } from "./testing/fakeAi";

let fake: Awaited<ReturnType<typeof startFakeAi>>;

beforeAll(async () => {
  fake = await startFakeAi();
  window.__VARQO_SETTINGS__ = { geminiApiBase: fake.base, openaiApiBase: fake.base };
});
afterAll(() => fake.close());
beforeEach(() => {
  fake.received.length = 0;
  chooseAi("local");
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("local generators", () => {
  it("proposes a GET flow without body for obtener usuarios", () => {
    expect(generateFlowLocally("obtener usuarios")).toEqual({
      nodes: [
        {
          id: "node-0",
          type: "url",
          position: { x: 0, y: 0 },
          data: {
            url: placeholderBaseUrl + "/usuarios",
            title: "Obtener usuarios",
            params: [],
            headers: [],
          },
        },
        {
          id: "node-1",
          type: "method",
          position: { x: 350, y: 0 },
          data: {
            method: "GET",
            headers: [],
            body: "",
            bodyType: "json",
            auth: "none",
            authValue: "",
            repeatCount: 1,
          },
        },
      ],
      edges: [{ id: "edge-0-1", source: "node-0", target: "node-1", animated: true }],
    });
  });

  it("proposes a POST flow with an example body for crear producto nuevo", () => {
    const { nodes } = generateFlowLocally("crear producto nuevo");
    expect(nodes[0].data).toMatchObject({ title: "Crear productos" });
    expect(nodes[1].data).toMatchObject({
      method: "POST",
      body: JSON.stringify({ id: 1, nombre: "nombre_ejemplo", precio: 1, stock: 1 }, null, 2),
    });
  });

  it.each([
    [
      "Lista de clientes activos",
      {
        name: "Activos API",
        path: "/api/activoss",
        methods: ["GET", "POST"],
        fields: ["id", "nombre"],
      },
    ],
    [
      "tareas",
      {
        name: "Tareas",
        path: "/api/tareas",
        methods: ["GET", "POST"],
        fields: ["id", "titulo", "completada"],
      },
    ],
    [
      "eliminar y listar Users",
      {
        name: "User API",
        path: "/api/users",
        methods: ["GET", "DELETE"],
        fields: ["id", "name", "email"],
      },
    ],
    ["  ", { name: "", path: "/api/recursos", methods: ["GET", "POST"], fields: ["id", "nombre"] }],
  ])("proposes a mock API for %j", (description, want) => {
    const api = generateMockApiLocally(description);
    expect({ ...api, fields: api.fields.map((f) => f.name) }).toMatchObject(want);
  });

  it("writes example values by field type and name", () => {
    expect(JSON.parse(generateMockApiLocally("tareas").body)).toEqual({
      id: 1,
      titulo: "titulo_ejemplo",
      completada: true,
    });
    expect(JSON.parse(generateMockApiLocally("usuarios").body).email).toBe(EXAMPLE_EMAIL);
  });

  it.each([
    ["a target list", ["GET"]],
    ["modificar y borrar", ["PUT", "DELETE"]],
    ["post, put, update y get", ["GET", "POST", "PUT"]],
  ])("detects the methods of %j by substring", (description, methods) => {
    expect(detectMethods(description)).toEqual(methods);
  });
});

describe("generateMockApiWithAi", () => {
  const answer = {
    name: "Productos API",
    path: "/products",
    methods: ["GET", "POST"],
    fields: [{ name: "nombre", type: "string" }],
    body: "{}",
    sampleData: Array.from({ length: 25 }, (_, i) => ({ nombre: "p" + i })),
  };

  it("hands on the service's proposal with at most 20 records", async () => {
    chooseAi("openai", { openai: "k" });
    fake.answer({ status: 200, body: openAiText("```json\n" + JSON.stringify(answer) + "\n```") });
    const api = await generateMockApiWithAi("productos con nombre");
    expect(api).toEqual({ ...answer, sampleData: answer.sampleData.slice(0, 20) });
    expect(JSON.parse(fake.received[0].body).messages[0].content).toBe(
      mockPrompt("productos con nombre"),
    );
  });

  const SHAPE = "La respuesta de la IA no tenía la forma de una API de prueba";
  it.each([
    ["an HTTP error", { status: 500, body: "boom" }, "La IA falló (Gemini error 500: boom)"],
    ["a page", { status: 200, body: "<html></html>" }, /^La IA falló \(Gemini devolvió HTML/],
    ["an empty text", { status: 200, body: geminiText("") }, "La IA no devolvió nada"],
    ["text without JSON", { status: 200, body: geminiText("no sé") }, SHAPE],
    [
      "fields that are not a list",
      { status: 200, body: geminiText(JSON.stringify({ ...answer, fields: "nombre" })) },
      SHAPE,
    ],
    [
      "methods given as a text",
      { status: 200, body: geminiText(JSON.stringify({ ...answer, methods: "GET" })) },
      SHAPE,
    ],
    [
      "no path",
      { status: 200, body: geminiText(JSON.stringify({ ...answer, path: undefined })) },
      SHAPE,
    ],
    [
      "records that are not objects",
      { status: 200, body: geminiText(JSON.stringify({ ...answer, sampleData: [1] })) },
      SHAPE,
    ],
  ])("falls back to the local proposal on %s, and says why", async (_, reply, reason) => {
    chooseAi("gemini", { gemini: "k" });
    fake.answer(reply);
    const api = await generateMockApiWithAi("tareas");
    const { replaced, ...proposal } = api;
    expect(proposal).toEqual(generateMockApiLocally("tareas"));
    expect(replaced).toMatch(/: se usó el generador local\.$/);
    if (typeof reason === "string") expect(replaced).toBe(reason + ": se usó el generador local.");
    else expect(replaced).toMatch(reason);
    expect(fake.received).toHaveLength(1);
  });

  it("falls back to the local proposal when the service hangs past the limit", async () => {
    chooseAi("gemini", { gemini: "k" });
    fake.answer("hang");
    await expect(generateMockApiWithAi("tareas", { limitMs: 100 })).resolves.toEqual({
      ...generateMockApiLocally("tareas"),
      replaced: "La IA falló (" + AI_TIMED_OUT + "): se usó el generador local.",
    });
    expect(console.error).toHaveBeenCalledWith("[varqo] AI mock proposal failed:", AI_TIMED_OUT);
  });

  it("sends nothing for gemini without its own key", async () => {
    chooseAi("gemini", { openai: "sk-openai" });
    await expect(generateMockApiWithAi("tareas")).resolves.toEqual(
      generateMockApiLocally("tareas"),
    );
    expect(fake.received).toHaveLength(0);
  });
});

describe("generateFlowWithAi", () => {
  beforeEach(() => chooseAi("gemini", { gemini: "k" }));

  it("answers the parsed proposal, sending the flow prompt", async () => {
    const flow = { nodes: [], edges: [] };
    fake.answer({
      status: 200,
      body: geminiText("Claro:\n```json\n" + JSON.stringify(flow) + "\n```"),
    });
    await expect(generateFlowWithAi("usuarios")).resolves.toEqual(flow);
    expect(JSON.parse(fake.received[0].body).contents[0].parts[0].text).toBe(
      flowPrompt("usuarios"),
    );
  });

  it("answers the local proposal when the service's text is empty", async () => {
    fake.answer({ status: 200, body: geminiText("") });
    await expect(generateFlowWithAi("obtener usuarios")).resolves.toEqual(
      generateFlowLocally("obtener usuarios"),
    );
  });

  it("fails with the first 300 characters of an answer without JSON", async () => {
    const text = "x".repeat(400);
    fake.answer({ status: 200, body: geminiText(text) });
    await expect(generateFlowWithAi("u")).rejects.toThrow(
      new Error("La IA externa no generó JSON válido:\n" + "x".repeat(300)),
    );
  });

  it("fails with the service's error", async () => {
    fake.answer({ status: 400, body: "bad key" });
    await expect(generateFlowWithAi("u")).rejects.toThrow(new Error("Gemini error 400: bad key"));
  });
});

describe("readProposedFlow", () => {
  const node = (fields: Record<string, unknown> = {}) => ({
    type: "url",
    position: { x: 1, y: 2 },
    data: { url: "http://a" },
    ...fields,
  });

  it("keeps only what the canvas reads, each field with its right type", () => {
    const flow = readProposedFlow({
      nodes: [
        node({
          style: "not a style",
          hidden: true,
          data: { url: 5, title: "T", headers: [{ key: "a", value: "b" }, 1] },
        }),
        {
          id: "m",
          type: "method",
          position: { x: 0, y: 0 },
          data: { method: "POST", headers: "x", repeatCount: "2", response: {}, locked: "yes" },
        },
      ],
      edges: [{ source: "node-0", target: "m", animated: true, style: 5, type: "odd" }],
    });
    expect(flow).toEqual({
      nodes: [
        {
          type: "url",
          position: { x: 1, y: 2 },
          data: { title: "T", headers: [{ key: "a", value: "b" }] },
        },
        { id: "m", type: "method", position: { x: 0, y: 0 }, data: { method: "POST" } },
      ],
      edges: [{ source: "node-0", target: "m", animated: true }],
    });
  });

  it.each([
    ["a list", []],
    ["nodes that are not a list", { nodes: {}, edges: [] }],
    ["no edges", { nodes: [] }],
    ["a node without data", { nodes: [node({ data: undefined })], edges: [] }],
    ["a position given as text", { nodes: [node({ position: { x: "0", y: 0 } })], edges: [] }],
    ["a node of an unknown type", { nodes: [node({ type: "db" })], edges: [] }],
    ["a null node", { nodes: [null], edges: [] }],
    ["an edge without target", { nodes: [], edges: [{ source: "a" }] }],
  ])("refuses %s", (_, value) => {
    expect(() => readProposedFlow(value)).toThrow(NOT_A_FLOW);
  });
});
