// Fresh ids for new records and fresh ports for new local servers.

/** A port from 30000 to 39999; whether it is free is found out at start. */
export function randomPort(): number {
  return 30000 + Math.floor(Math.random() * 10000);
}

/** A version 4 UUID from the crypto random source, with a time-based fallback. */
export function generateUuid(): string {
  const c = globalThis.crypto;
  if (!c?.getRandomValues) {
    return Date.now() + "-" + Math.random().toString(36).slice(2, 10);
  }
  const b = c.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return [
    hex.slice(0, 8),
    hex.slice(8, 12),
    hex.slice(12, 16),
    hex.slice(16, 20),
    hex.slice(20),
  ].join("-");
}
