import { endpointUrl } from "../account/discoveredEndpoint";
import { joinPath, localAddress, routeOf } from "./paths";

describe("joining paths", () => {
  it.each([
    // [what is joined, as shown]
    [routeOf(""), "/"],
    [routeOf("", ":id"), "/:id"],
    [routeOf("users"), "/users"],
    [routeOf("users", ":id"), "/users/:id"],
    [routeOf("/users/", ":id"), "/users/:id"],
    [routeOf("api/v1/users", ":id"), "/api/v1/users/:id"],
    [joinPath("https://api.example.com/", "/users"), "https://api.example.com/users"],
    [joinPath("https://api.example.com", "users"), "https://api.example.com/users"],
    [localAddress({ port: 31000, path: "" }), "http://localhost:31000/"],
    [localAddress({ port: 31000, path: "/users" }), "http://localhost:31000/users"],
    [
      endpointUrl({ method: "GET", path: "/users", summary: "", baseUrl: "https://x.io/" }),
      "https://x.io/users",
    ],
    [
      endpointUrl({ method: "GET", path: "users", summary: "" }, "https://x.io"),
      "https://x.io/users",
    ],
    [
      endpointUrl({ method: "GET", path: "", summary: "", baseUrl: "https://x.io/v1" }),
      "https://x.io/v1",
    ],
  ])("gives %s", (joined, shown) => {
    expect(joined).toBe(shown);
  });
});
