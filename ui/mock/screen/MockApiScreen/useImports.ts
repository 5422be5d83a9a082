// The OpenAPI and Postman import dialogs: whether each is open, its text, and
// the import of that text into the list.
import { useState, type RefObject } from "react";
import { failureMessage } from "../../../shell/bridge";
import type { MockApi } from "../../mockApis";
import { updateMockApis } from "../../mockApiStore";
import type { ImportKind } from "../Dialogs";
import { appendUpToCap, importReport, readDocument } from "./importReport";

type ImportState = { open: boolean; text: string; busy: boolean };

export function useImports(mounted: RefObject<boolean>, reveal: (added: MockApi) => void) {
  const [imports, setImports] = useState<Record<ImportKind, ImportState>>({
    openapi: { open: false, text: "", busy: false },
    postman: { open: false, text: "", busy: false },
  });

  const setImport = (kind: ImportKind, change: Partial<ImportState>) =>
    setImports((all) => ({ ...all, [kind]: { ...all[kind], ...change } }));

  const runImport = async (kind: ImportKind) => {
    setImport(kind, { busy: true });
    // Let the spinner show before a large document is read.
    await new Promise((r) => setTimeout(r, 0));
    let created: MockApi[];
    try {
      created = readDocument(kind, imports[kind].text);
    } catch (error) {
      window.alert("Error al importar: " + failureMessage(error));
      if (mounted.current) setImport(kind, { busy: false });
      return;
    }
    let added = 0;
    updateMockApis((all) => {
      const result = appendUpToCap(all, created);
      added = result.added;
      return result.list;
    });
    if (mounted.current) {
      setImport(kind, { open: false, text: "", busy: false });
      if (added > 0) reveal(created[0]);
    }
    window.alert(importReport(kind, created.length, added));
  };

  return { imports, setImport, runImport };
}
