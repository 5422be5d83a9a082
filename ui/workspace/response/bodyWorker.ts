// Runs the viewer's work on a large body away from the page's thread:
// formatting and the schema check each read the whole body.
import { prettyBody } from "./diffLines";
import { checkBodyAgainstSchema } from "./validateJsonSchema";
import type { BodyTask } from "./bodyWork";

self.onmessage = (event: MessageEvent<BodyTask>) => {
  const task = event.data;
  self.postMessage(
    task.kind === "pretty" ? prettyBody(task.body) : checkBodyAgainstSchema(task.schema, task.body),
  );
};
