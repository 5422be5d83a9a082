// The changes of the list that go through a dialog: a new API, a copy of one
// (after a question), and a delete (after a question, its server stopped and
// its cloud copy removed). A new API or a copy is then shown.
import { useState } from "react";
import { generateUuid, randomPort } from "../../../shell/ids";
import { MOCK_LIMIT_MESSAGE, type MockApi } from "../../mockApis";
import { deleteCloudCopy, findMockApi, updateMockApis, useMockApiStore } from "../../mockApiStore";
import { duplicateOf, isFull, newMockApi } from "../../operations";
import { stopBeforeDelete } from "../../servers";
import type { CreateMockDialogProps } from "../CreateMockDialog";

export function useListChanges({
  reveal,
  forgetApi,
}: {
  reveal(added: MockApi): void;
  /** The API was deleted: nothing shows it any more. */
  forgetApi(apiId: string): void;
}) {
  const [createOpen, setCreateOpen] = useState(false);
  const [deleteTarget, setDeleteTarget] = useState<MockApi | null>(null);
  const [duplicateTarget, setDuplicateTarget] = useState<MockApi | null>(null);

  const create: CreateMockDialogProps["onCreate"] = (
    name,
    methods,
    path,
    portText,
    fields,
    rows,
  ) => {
    const created = newMockApi({ name, methods, path, portText, fields, rows }, generateUuid());
    if (!created) return false;
    if (isFull(useMockApiStore.getState().list)) {
      window.alert(MOCK_LIMIT_MESSAGE);
      return false;
    }
    updateMockApis((all) => [...all, created]);
    setCreateOpen(false);
    reveal(created);
    return true;
  };

  const duplicate = (target: MockApi) => {
    setDuplicateTarget(null);
    if (isFull(useMockApiStore.getState().list)) {
      window.alert(MOCK_LIMIT_MESSAGE);
      return;
    }
    const copy = duplicateOf(target, generateUuid(), randomPort());
    updateMockApis((all) => [...all, copy]);
    reveal(copy);
  };

  const remove = (chosen: MockApi) => {
    // A start may have answered while the question was open.
    const target = findMockApi(chosen.id) ?? chosen;
    void stopBeforeDelete(target);
    updateMockApis((all) => all.filter((a) => a.id !== target.id));
    forgetApi(target.id);
    deleteCloudCopy(target.id);
    setDeleteTarget(null);
  };

  return {
    createOpen,
    setCreateOpen,
    create,
    duplicateTarget,
    setDuplicateTarget,
    duplicate,
    deleteTarget,
    setDeleteTarget,
    remove,
  };
}
