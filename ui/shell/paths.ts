// Joining a path to what comes before or after it: one "/" between the two
// parts, whatever slashes each brings, so an empty path gives "/:id" after
// "/" and a base ending in "/" never meets a path starting with one in "//".
// Routes and a local server's address are built so.

/** `left` and `right` with exactly one "/" between them. */
export function joinPath(left: string, right: string): string {
  return left.replace(/\/+$/, "") + "/" + right.replace(/^\/+/, "");
}

/** The route of a resource path, from the root: "/", "/users", "/users/:id". */
export const routeOf = (path: string, ...after: string[]): string =>
  after.reduce(joinPath, joinPath("/", path));

/** The address of a server on this machine, at its port and path. */
export const localAddress = (server: { port: number; path: string }) =>
  joinPath("http://localhost:" + server.port, server.path);
