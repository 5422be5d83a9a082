// Proposals from a description: through the chosen AI service when one is
// set up, else (and, for mock APIs, whenever the service fails) from the
// local generators. Whatever a service answers is checked before anything
// reads it, so no answer can break the screen that shows it.
import { nodeKinds } from "../nodes/registry";
import type { FlowEdge, FlowNode } from "../records";
import { useAiSettingsStore, usesService } from "./aiSettingsStore";
import { callAiText, errorMessage, extractJson, firstChars, type AiCallOptions } from "./aiText";
import {
  generateFlowLocally,
  generateMockApiLocally,
  type GeneratedMockApi,
  type ProposedFlow,
} from "./localGenerators";
import { flowPrompt, mockPrompt } from "./prompts";

export const MAX_SAMPLE_RECORDS = 20;

const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const isText = (v: unknown): v is string => typeof v === "string";

/** The answer as a proposed mock API, or null when its shape is not one. */
function readMockApi(value: unknown): GeneratedMockApi | null {
  if (!isObject(value)) return null;
  const { name, path, methods, fields, body, sampleData } = value;
  if (!isText(name) || !isText(path)) return null;
  if (!Array.isArray(methods) || !methods.every(isText)) return null;
  if (
    !Array.isArray(fields) ||
    !fields.every((f) => isObject(f) && isText(f.name) && isText(f.type))
  ) {
    return null;
  }
  if (body !== undefined && !isText(body)) return null;
  if (sampleData !== undefined && (!Array.isArray(sampleData) || !sampleData.every(isObject))) {
    return null;
  }
  return {
    ...value,
    name,
    path,
    methods,
    fields,
    body: body ?? "",
    ...(sampleData ? { sampleData: sampleData.slice(0, MAX_SAMPLE_RECORDS) } : {}),
  } as GeneratedMockApi;
}

/**
 * A proposed mock API for the description. Always answers: a failed call, an
 * empty or unreadable answer, or one that is not shaped as a mock API gives
 * the local generator's proposal.
 */
export async function generateMockApiWithAi(
  description: string,
  options: AiCallOptions = {},
): Promise<GeneratedMockApi> {
  if (!usesService(useAiSettingsStore.getState())) return generateMockApiLocally(description);
  let replaced: string;
  try {
    const answer = await callAiText(mockPrompt(description), options);
    if (answer === "") {
      replaced = "La IA no devolvió nada";
    } else {
      let value: unknown;
      try {
        value = JSON.parse(extractJson(answer));
      } catch {
        value = undefined;
      }
      const proposal = readMockApi(value);
      if (proposal) return proposal;
      console.error("[varqo] AI mock proposal not usable:", firstChars(answer, 200));
      replaced = "La respuesta de la IA no tenía la forma de una API de prueba";
    }
  } catch (error) {
    console.error("[varqo] AI mock proposal failed:", errorMessage(error));
    replaced = "La IA falló (" + errorMessage(error) + ")";
  }
  return { ...generateMockApiLocally(description), replaced: replaced + LOCAL_STAND_IN };
}

export const LOCAL_STAND_IN = ": se usó el generador local.";

/**
 * A proposed flow for the description, as the service wrote it. Fails with
 * the service's error, or when its answer holds no JSON; an empty answer, or
 * no service, gives the local generator's proposal.
 */
export async function generateFlowWithAi(
  description: string,
  options: AiCallOptions = {},
): Promise<unknown> {
  if (usesService(useAiSettingsStore.getState())) {
    const answer = await callAiText(flowPrompt(description), options);
    if (answer !== "") {
      try {
        return JSON.parse(extractJson(answer));
      } catch {
        throw new Error("La IA externa no generó JSON válido:\n" + firstChars(answer, 300));
      }
    }
  }
  return generateFlowLocally(description);
}

export const NOT_A_FLOW =
  "La propuesta no es un flujo: hacen falta listas de nodos y conexiones, cada nodo de tipo url o method con data y position numérica.";

/**
 * A generated proposal as canvas records, or an error saying it is not a
 * flow: it needs a list of nodes and a list of edges, every node a url or
 * method node with a data object and a numeric position, every edge joining
 * two named nodes. Only what the canvas reads is kept, each field with its
 * right type.
 */
export function readProposedFlow(value: unknown): ProposedFlow {
  if (!isObject(value) || !Array.isArray(value.nodes) || !Array.isArray(value.edges)) {
    throw new Error(NOT_A_FLOW);
  }
  const nodes = value.nodes.map((node): FlowNode => {
    if (!isObject(node) || (node.type !== "url" && node.type !== "method"))
      throw new Error(NOT_A_FLOW);
    const { position, data } = node;
    if (!isObject(data) || !isObject(position)) throw new Error(NOT_A_FLOW);
    if (typeof position.x !== "number" || typeof position.y !== "number")
      throw new Error(NOT_A_FLOW);
    return {
      ...(isText(node.id) && node.id !== "" ? { id: node.id } : {}),
      type: node.type,
      position: { x: position.x, y: position.y },
      data: nodeKinds[node.type].readData(data),
    } as FlowNode;
  });
  const edges = value.edges.map((edge): FlowEdge => {
    if (!isObject(edge) || !isText(edge.source) || !isText(edge.target))
      throw new Error(NOT_A_FLOW);
    return {
      ...(isText(edge.id) && edge.id !== "" ? { id: edge.id } : {}),
      source: edge.source,
      target: edge.target,
      ...(typeof edge.animated === "boolean" ? { animated: edge.animated } : {}),
    } as FlowEdge;
  });
  return { nodes, edges };
}
