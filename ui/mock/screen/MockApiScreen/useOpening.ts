// What the screen does as it opens: the stored list read, the signed-in
// user's cloud list loaded and this list copied there (again at a change of
// user), the servers left running restarted, and an API just made elsewhere
// shown. The screen counts as open until it goes.
import { useEffect, useRef, useState } from "react";
import { useUserStore } from "../../../account/userStore";
import type { MockApi } from "../../mockApis";
import {
  loadMockApiList,
  loadMockApisFromCloud,
  saveMockApis,
  setMockScreenOpen,
  takeToReveal,
  useMockApiStore,
} from "../../mockApiStore";
import { restoreRecordedServers } from "../../servers";

/** Answers the servers restarted, and a way to stop telling of them. */
export function useOpening(selectApi: (apiId: string) => void) {
  // Read the stored list before the first display.
  useState(loadMockApiList);
  const [restored, setRestored] = useState<MockApi[]>([]);
  const userId = useUserStore((s) => s.user?.$id ?? null);

  useEffect(() => {
    setMockScreenOpen(true);
    const user = useUserStore.getState().user;
    if (user) void loadMockApisFromCloud(user.$id);
    saveMockApis(useMockApiStore.getState().list);
    const back = restoreRecordedServers(useMockApiStore.getState().list);
    if (back.length > 0) setRestored(back);
    // Opened for APIs just made elsewhere (GitHub import): the first is shown.
    const added = takeToReveal();
    if (added) selectApi(added);
    return () => setMockScreenOpen(false);
  }, []);

  // A change of the signed-in user: that user's cloud list, and this list copied.
  const firstUser = useRef(userId);
  useEffect(() => {
    if (firstUser.current === userId) return;
    firstUser.current = userId;
    if (userId) void loadMockApisFromCloud(userId);
    saveMockApis(useMockApiStore.getState().list);
  }, [userId]);

  return { restored, dismissRestored: () => setRestored([]) };
}
