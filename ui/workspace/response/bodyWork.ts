// The viewer's work on a large body (formatting, the schema check) runs in a
// worker of its own, so typing and clicks go on while it reads megabytes; the
// worker ends with its task, and the memory it took goes with it. Where no
// worker can start, the work runs on the page's thread after the current
// event, as it would for a small body.
import { prettyBody } from "./diffLines";
import { checkBodyAgainstSchema, type SchemaError } from "./validateJsonSchema";

/**
 * Past this many characters a body is drawn by rows and worked on off the
 * page's thread; below it, laying it out whole takes a few milliseconds.
 */
export const LARGE_BODY_CHARS = 64 * 1024;

export const isLargeBody = (text: string) => text.length > LARGE_BODY_CHARS;

export type BodyTask =
  { kind: "pretty"; body: string } | { kind: "check"; body: string; schema: string };

type Answer<T extends BodyTask> = T extends { kind: "pretty" } ? string : SchemaError[];

export type Job<T> = { result: Promise<T>; cancel(): void };

const here = (task: BodyTask) =>
  task.kind === "pretty" ? prettyBody(task.body) : checkBodyAgainstSchema(task.schema, task.body);

function onThePage<T extends BodyTask>(task: T): Job<Answer<T>> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const result = new Promise<Answer<T>>((resolve) => {
    timer = setTimeout(() => resolve(here(task) as Answer<T>), 0);
  });
  return { result, cancel: () => clearTimeout(timer) };
}

function startWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  try {
    return new Worker(new URL("./bodyWorker.ts", import.meta.url));
  } catch (error) {
    console.error("[varqo] body worker:", error);
    return null;
  }
}

/** Runs `task` off the page's thread; `cancel` drops it (the answer then never comes). */
export function runBodyTask<T extends BodyTask>(task: T): Job<Answer<T>> {
  const worker = startWorker();
  if (!worker) return onThePage(task);
  let fallback: Job<Answer<T>> | null = null;
  const result = new Promise<Answer<T>>((resolve) => {
    worker.onmessage = (event: MessageEvent<Answer<T>>) => {
      worker.terminate();
      resolve(event.data);
    };
    // A worker that cannot load (or dies) leaves the work to the page.
    worker.onerror = (event) => {
      event.preventDefault();
      console.error("[varqo] body worker:", event.message);
      worker.terminate();
      fallback = onThePage(task);
      void fallback.result.then(resolve);
    };
    worker.postMessage(task);
  });
  return {
    result,
    cancel() {
      worker.terminate();
      fallback?.cancel();
    },
  };
}
