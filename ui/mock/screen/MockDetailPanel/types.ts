// What the panel is given: the API, the method shown, the edit mode, and the
// actions it asks of the screen that holds the list.
import type { MockApi } from "../../mockApis";
import type { ApiEditing } from "./useApiEditing";

/** What the panel asks of the screen that holds the list. */
export type MockDetailActions = {
  start(): void;
  stop(): void;
  inspect(): void;
  history(): void;
  testInCanvas?(api: MockApi): void;
  duplicate(): void;
  exportApi(): void;
  confirmDelete(): void;
  /** Applies an edit of the API (its answers, rows, latency, group) to the list. */
  change(edit: (api: MockApi) => MockApi): void;
};

export type MockDetailPanelProps = {
  api: MockApi;
  activeMethod: string;
  onSetActiveMethod(method: string): void;
  editing: ApiEditing;
  /** The group names of the list, offered for this API's group. */
  collections: string[];
  /** A start of this API has not answered yet; the inspector is asking. */
  busy?: { starting?: boolean; inspecting?: boolean };
  /** What the panel says about the server beyond its state (a restart for an edit). */
  serverNotice?: string | null;
  actions: MockDetailActions;
};

/** What a section of the panel works on: the API, the method shown, and the edit of the API. */
export type SectionProps = {
  api: MockApi;
  method: string;
  onChange: MockDetailActions["change"];
};
