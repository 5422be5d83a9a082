// What an import of a document adds to the list, and what it tells the user.
import { countOf, inNumber } from "../../../shell/words";
import { importOpenApi } from "../../import/openApi";
import { importPostman, mockApiFromPostman } from "../../import/postman";
import { MOCK_API_LIMIT, type MockApi } from "../../mockApis";
import type { ImportKind } from "../Dialogs";

const importNouns: Record<
  ImportKind,
  { noun: string; plural: string; done: string; rest: string; rests: string }
> = {
  openapi: { noun: "API", plural: "APIs", done: "importada", rest: "la", rests: "las" },
  postman: { noun: "endpoint", plural: "endpoints", done: "importado", rest: "el", rests: "los" },
};

/** What an import tells the user: the count added, or what the cap left out. */
export function importReport(kind: ImportKind, found: number, added: number): string {
  const { noun, plural, done, rest, rests } = importNouns[kind];
  if (added === found)
    return countOf(added, noun, plural) + " " + inNumber(added, done) + " correctamente";
  const left = found - added;
  return (
    "Se " +
    inNumber(found, "encontró", "encontraron") +
    " " +
    countOf(found, noun, plural) +
    " y se " +
    inNumber(added, "importó", "importaron") +
    " " +
    added +
    ": el límite de " +
    MOCK_API_LIMIT +
    " APIs de prueba dejó fuera " +
    (left === 1 ? rest + " restante" : rests + " " + left + " restantes")
  );
}

/** The APIs a document describes; throws with the reason when it cannot be read. */
export function readDocument(kind: ImportKind, text: string): MockApi[] {
  return kind === "openapi" ? importOpenApi(text) : importPostman(text).map(mockApiFromPostman);
}

/** Appends while the list holds fewer than the cap; answers the list and how many went in. */
export function appendUpToCap(list: MockApi[], created: MockApi[]) {
  const room = Math.max(0, MOCK_API_LIMIT - list.length);
  const added = created.slice(0, room);
  return { list: [...list, ...added], added: added.length };
}
