// Stand-ins for the Gemini and OpenAI services on loopback. Like the real
// services they answer the browser's CORS preflight; every other request is
// logged and answered as the test says.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export const GEMINI_PATH = "/v1beta/models/gemini-2.0-flash:generateContent";
export const OPENAI_PATH = "/v1/chat/completions";

export type Received = {
  method: string;
  path: string;
  headers: IncomingMessage["headers"];
  body: string;
};
/** How the fake answers: a status with a body, or "hang" to never answer. */
export type Reply = { status: number; body: string; type?: string } | "hang";

export const geminiText = (text: string) =>
  JSON.stringify({ candidates: [{ content: { parts: [{ text }], role: "model" } }] });
export const openAiText = (content: string) =>
  JSON.stringify({ choices: [{ index: 0, message: { role: "assistant", content } }] });

export async function startFakeAi() {
  const received: Received[] = [];
  const hanging: ServerResponse[] = [];
  let reply: Reply = { status: 200, body: "{}" };
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      res.setHeader("Access-Control-Allow-Origin", req.headers.origin ?? "*");
      if (req.method === "OPTIONS") {
        res.writeHead(204, {
          "Access-Control-Allow-Methods": "POST",
          "Access-Control-Allow-Headers": "content-type, x-goog-api-key, authorization",
        });
        return res.end();
      }
      received.push({ method: req.method ?? "", path: req.url ?? "", headers: req.headers, body });
      if (reply === "hang") return void hanging.push(res);
      res.writeHead(reply.status, { "content-type": reply.type ?? "application/json" });
      res.end(reply.body);
    });
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  return {
    base: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    received,
    answer(next: Reply) {
      reply = next;
    },
    close() {
      for (const res of hanging) res.destroy();
      const closed = new Promise<void>((done) => server.close(() => done()));
      // Kept-alive connections would hold the close open.
      server.closeAllConnections();
      return closed;
    },
  };
}

/** A loopback address where nothing listens. */
export async function closedPortBase(): Promise<string> {
  const probe = createServer();
  await new Promise<void>((done) => probe.listen(0, "127.0.0.1", done));
  const { port } = probe.address() as AddressInfo;
  await new Promise((done) => probe.close(done));
  return `http://127.0.0.1:${port}`;
}
