import type { GroupHistoryEntry } from "./groupHistory";
import { pendingEntries } from "./pendingEntries";

const entry = (id: string, title: string) => ({ id, title }) as GroupHistoryEntry;

afterEach(() => vi.useRealTimers());

it("writes the newest entry of each group after a pause, and at least every two seconds", () => {
  vi.useFakeTimers();
  const writes: string[][] = [];
  const pending = pendingEntries((entries) => writes.push(entries.map((e) => e.title)));
  // Ten keystrokes a second for five seconds, in two groups: no pause at all.
  for (let i = 1; i <= 50; i++) {
    pending.add(entry(i % 2 ? "a" : "b", "t" + i));
    vi.advanceTimersByTime(100);
  }
  expect(writes).toEqual([
    ["t19", "t20"],
    ["t39", "t40"],
  ]);
  vi.advanceTimersByTime(400);
  expect(writes).toEqual([
    ["t19", "t20"],
    ["t39", "t40"],
    ["t49", "t50"],
  ]);
  pending.flush();
  expect(writes).toHaveLength(3);
});
