// The state of the GitHub import screen and what its controls do: the
// repositories (kept in local storage with the one selected), the address
// being added and its analysis, a re-scan, and the account's dialog.
import { useCallback, useEffect, useReducer, useState } from "react";
import { failureMessage } from "../../../shell/bridge";
import { clearAnalysisCache } from "../analysisCache";
import { analyzeRepository } from "../analyzeRepository";
import { useConnectDialog } from "../ConnectDialog";
import { GithubFailure } from "../githubApi";
import {
  importReducer,
  initialImportState,
  loadStoredRepos,
  loadStoredSelectedId,
  repoEntry,
  storeRepos,
  storeSelectedId,
} from "../importState";
import type { GithubRepoEntry } from "../types";

export function useGithubImport() {
  const [state, dispatch] = useReducer(importReducer, undefined, () =>
    initialImportState(loadStoredRepos(), loadStoredSelectedId()),
  );
  const [adding, setAdding] = useState(false);
  const [address, setAddress] = useState("");
  const [analysing, setAnalysing] = useState(false);

  useEffect(() => storeRepos(state.repos), [state.repos]);
  useEffect(() => storeSelectedId(state.selectedId), [state.selectedId]);

  const onImported = useCallback(
    (entries: GithubRepoEntry[]) => dispatch({ type: "added", entries }),
    [],
  );
  const dialog = useConnectDialog(onImported);

  const add = async () => {
    if (analysing || !address.trim()) return;
    setAnalysing(true);
    try {
      // The cache key is made from the address as typed.
      const result = await analyzeRepository(address);
      dispatch({ type: "added", entries: [repoEntry(address.trim(), result)] });
      setAddress("");
      setAdding(false);
    } catch (error) {
      window.alert("Error: " + failureMessage(error));
    } finally {
      setAnalysing(false);
    }
  };

  const rescan = async (repo: GithubRepoEntry) => {
    dispatch({ type: "rescanStarted", id: repo.id });
    clearAnalysisCache(repo.url);
    try {
      // When nothing answered (offline, rate-limited) the empty list says
      // nothing about the repository: what it showed before stays.
      const progress = { answered: false };
      const result = await analyzeRepository(repo.url, progress);
      dispatch({ type: "rescanEnded", id: repo.id, result: progress.answered ? result : null });
    } catch (error) {
      dispatch({ type: "rescanEnded", id: repo.id, result: null });
      // What it showed before stays; why the re-scan failed is told.
      if (error instanceof GithubFailure) window.alert("Error: " + error.message);
    }
  };

  return {
    state,
    dispatch,
    dialog,
    adding,
    startAdding: () => setAdding(true),
    leaveAdding: () => {
      setAdding(false);
      setAddress("");
    },
    address,
    setAddress,
    analysing,
    add,
    rescan,
  };
}
