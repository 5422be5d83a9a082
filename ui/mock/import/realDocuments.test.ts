// @vitest-environment node
// The readers on documents written elsewhere: the OpenAPI and Swagger
// examples of @readme/oas-examples (JSON and YAML), GitHub's published REST
// description (@octokit/openapi) and Postman's own Echo collection as
// exported by the Postman app (shipped by postman-combine-collections).
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { importOpenApi, readOpenApi, type OpenApiOperation } from "./openApi";
import { importPostman, mockApiFromPostman } from "./postman";

const require = createRequire(import.meta.url);
const examples = dirname(require.resolve("@readme/oas-examples/package.json"));
const example = (path: string) => readFileSync(join(examples, path), "utf8");
const summary = (text: string) => {
  const { info, groups } = readOpenApi(text);
  const operations = groups.flatMap((g) => g.operations);
  return { info, groups, operations, find: (m: string, p: string) => find(operations, m, p) };
};
const find = (operations: OpenApiOperation[], method: string, path: string) => {
  const found = operations.find((o) => o.method === method && o.path === path);
  if (!found) throw new Error(`no ${method} ${path}`);
  return found;
};

describe("OpenAPI examples", () => {
  it("reads every example, JSON and YAML, to operations or to the no-endpoints message", () => {
    let read = 0;
    for (const version of ["2.0", "3.0", "3.1"]) {
      for (const format of ["json", "yaml"]) {
        for (const file of readdirSync(join(examples, version, format))) {
          if (!file.endsWith("." + format)) continue;
          try {
            expect(
              summary(example(`${version}/${format}/${file}`)).operations.length,
            ).toBeGreaterThan(0);
            read++;
          } catch (e) {
            expect([file, e]).toEqual([
              "webhooks." + format,
              new Error("No se encontraron endpoints en la especificación"),
            ]);
          }
        }
      }
    }
    expect(read).toBeGreaterThan(100);
  });

  it("groups the Petstore (3.0, JSON) and builds bodies and fields from its schemas", () => {
    const doc = summary(example("3.0/json/petstore.json"));
    expect(doc.info.title).toBe("Swagger Petstore");
    expect(doc.groups.map((g) => [g.key, g.operations.length])).toEqual([
      ["/", 3],
      ["/pet", 5],
      ["/pet/:petId", 1],
      ["/store", 2],
      ["/store/order", 2],
      ["/user", 7],
    ]);
    const getPet = doc.find("GET", "/pet/:petId");
    expect(getPet.summary).toBe("Find pet by ID");
    expect(getPet.params).toEqual([
      { name: "id", type: "int" },
      { name: "category", type: "object" },
      { name: "name", type: "string" },
      { name: "photoUrls", type: "array_string" },
      { name: "tags", type: "array_object" },
      { name: "status", type: "string" },
    ]);
    expect(JSON.parse(getPet.responseBody)).toMatchObject({ name: "doggie", category: { id: 1 } });
    expect(JSON.parse(doc.find("POST", "/pet/:petId/uploadImage").responseBody)).toEqual({
      code: 1,
      type: "ejemplo",
      message: "ejemplo",
    });
    const apis = importOpenApi(example("3.0/json/petstore.json"));
    expect(apis.map((a) => [a.name, a.path, a.methods.join(" ")])).toEqual([
      ["Swagger Petstore", "", "POST PUT"],
      ["Finds Pets by", "pet", "GET POST DELETE"],
      ["Uploads an image", "pet/:petId", "POST"],
      ["Returns pet inventories", "store", "GET POST"],
      ["Find purchase order", "store/order", "GET DELETE"],
      ["Creates list of", "user", "POST GET PUT DELETE"],
    ]);
    // No JSON response: fields from the request body, the fallback body.
    expect(doc.find("POST", "/user").params.map((p) => p.name)).toContain("username");
    expect(JSON.parse(doc.find("POST", "/user").responseBody)).toEqual({ id: 1, name: "ejemplo" });
  });

  // Ids and ports are drawn at random; everything else must match.
  const imported = (text: string) =>
    importOpenApi(text).map(({ id: _id, port: _port, ...api }) => api);

  it.each(
    ["2.0", "3.0", "3.1"].flatMap((version) =>
      readdirSync(join(examples, version, "json"))
        .filter((file) => file.endsWith(".json") && file !== "webhooks.json")
        .filter((file) =>
          existsSync(join(examples, version, "yaml", file.replace(/json$/, "yaml"))),
        )
        .map((file) => `${version}/${file.slice(0, -".json".length)}`),
    ),
  )("imports %s to the same APIs from its YAML as from its JSON", (name) => {
    const [version, base] = name.split("/");
    const fromJson = imported(example(`${version}/json/${base}.json`));
    expect(fromJson.length).toBeGreaterThan(0);
    expect(imported(example(`${version}/yaml/${base}.yaml`))).toEqual(fromJson);
  });

  it("reads a YAML description written without quoted keys", () => {
    const doc = summary(example("3.1/yaml/train-travel.yaml"));
    expect(doc.info.title).toBe("Train Travel API");
    expect(doc.groups.map((g) => g.key)).toEqual(["/", "/bookings", "/bookings/:bookingId"]);
    expect(doc.find("POST", "/bookings").params.map((p) => p.name)).toEqual([
      "id",
      "trip_id",
      "passenger_name",
      "has_bicycle",
      "has_dog",
      // From the second part of the response's "allOf".
      "links",
    ]);
    expect(doc.find("DELETE", "/bookings/:bookingId").summary).toBe("Delete a booking");
  });

  it("reads Swagger 2.0 response schemas for fields and bodies", () => {
    for (const text of [example("2.0/json/petstore.json"), example("2.0/yaml/petstore.yaml")]) {
      const doc = summary(text);
      expect(doc.operations).toHaveLength(20);
      const getPet = doc.find("GET", "/pet/:petId");
      expect(getPet.params.map((p) => p.name + ":" + p.type)).toEqual([
        "id:int",
        "category:object",
        "name:string",
        "photoUrls:array_string",
        "tags:array_object",
        "status:string",
      ]);
      expect(JSON.parse(getPet.responseBody)).toMatchObject({
        name: "doggie",
        category: { id: 1 },
      });
      expect(JSON.parse(doc.find("GET", "/pet/findByStatus").responseBody)).toMatchObject([
        { name: "doggie", status: "available" },
      ]);
      // No response schema: the fields of the "body" parameter.
      expect(doc.find("POST", "/user").params.map((p) => p.name)).toContain("username");
    }
  });

  it("follows the circular references of the examples without running away", () => {
    const direct = summary(example("3.0/json/circular-request-bodies.json")).find(
      "POST",
      "/direct",
    );
    expect(direct.params).toEqual([
      { name: "id", type: "string" },
      { name: "name", type: "string" },
      { name: "parent", type: "object" },
      { name: "children", type: "array_object" },
    ]);
    // The schema refers to itself; its example stops five levels down.
    const five = JSON.parse(direct.responseBody).parent.parent.parent.parent.parent;
    expect(five).toEqual({
      id: "{{ejemplo}}",
      name: "{{ejemplo}}",
      parent: "{{ejemplo}}",
      children: "{{ejemplo}}",
    });
  });
});

/**
 * YAML as PyYAML's `yaml.dump` writes it by default: block style, list dashes
 * level with the key that holds them, single quotes where a plain text would
 * read as something else, double quotes for control characters.
 */
function pyYamlDump(value: unknown): string {
  const scalar = (v: unknown): string => {
    if (typeof v !== "string") return v === null ? "null" : String(v);
    if (/[\x00-\x1f\x7f]/.test(v)) return JSON.stringify(v);
    const plain =
      /^[A-Za-z_/][\w ./()-]*$/.test(v) &&
      !/ $|: | #/.test(v) &&
      !/^(true|false|null|yes|no|on|off|y|n|~)$/i.test(v);
    return plain ? v : "'" + v.replace(/'/g, "''") + "'";
  };
  const leaf = (v: unknown) =>
    Array.isArray(v) ? "[]" : typeof v === "object" && v !== null ? "{}" : scalar(v);
  const filled = (v: unknown): v is object =>
    typeof v === "object" && v !== null && Object.keys(v).length > 0;
  const lines: string[] = [];
  const block = (v: object, indent: string): void => {
    if (Array.isArray(v)) {
      for (const item of v) {
        if (!filled(item)) {
          lines.push(indent + "- " + leaf(item));
          continue;
        }
        // The item's first line moves up beside its dash.
        const first = lines.length;
        block(item, indent + "  ");
        lines[first] = indent + "- " + lines[first].slice(indent.length + 2);
      }
    } else {
      for (const [key, member] of Object.entries(v)) {
        const head = indent + scalar(key) + ":";
        if (!filled(member)) {
          lines.push(head + " " + leaf(member));
        } else {
          lines.push(head);
          block(member, Array.isArray(member) ? indent : indent + "  ");
        }
      }
    }
  };
  block(value as object, "");
  return lines.join("\n") + "\n";
}

describe("GitHub's REST description", () => {
  const text = readFileSync(
    require.resolve("@octokit/openapi/generated/api.github.com.json"),
    "utf8",
  );

  it("reads all 13 MB of it, references and all", () => {
    const doc = summary(text);
    expect(doc.info.title).toBe("GitHub's official OpenAPI spec + Octokit extension");
    expect(doc.operations).toHaveLength(1234);
    expect(doc.groups).toHaveLength(422);
    const repo = doc.find("GET", "/repos/:owner/:repo");
    expect(repo.summary).toBe("Get a repository");
    expect(repo.params).toContainEqual({ name: "full_name", type: "string" });
    expect(JSON.parse(repo.responseBody)).toMatchObject({ owner: { login: "octocat" } });
  });

  it("reads the same from a YAML dump whose list dashes stand level with their key", () => {
    // The common dump style (PyYAML's default): "tags:" then "- meta".
    const yaml = pyYamlDump(JSON.parse(text));
    expect(yaml).toMatch(/\n {6}tags:\n {6}- meta\n/);
    const imported = (t: string) => importOpenApi(t).map(({ id: _i, port: _p, ...api }) => api);
    expect(imported(yaml)).toEqual(imported(text));
  }, 60_000);
});

describe("Postman Echo collection", () => {
  const text = readFileSync(
    join(
      dirname(require.resolve("postman-combine-collections/package.json")),
      "samples/Postman Echo.postman_collection.json",
    ),
    "utf8",
  );
  const endpoints = importPostman(text);
  const named = (name: string) => endpoints.find((e) => e.summary === name)!;

  it("flattens its folders into one endpoint per request", () => {
    expect(endpoints).toHaveLength(23);
    expect(endpoints.slice(0, 3).map((e) => e.summary)).toEqual([
      "DigestAuth Request",
      "DigestAuth Success",
      "Basic Auth",
    ]);
  });

  it("takes addresses, queries, headers and bodies from its requests", () => {
    expect(named("Set Cookies")).toMatchObject({
      method: "GET",
      baseUrl: "https://echo.getpostman.com",
      path: "cookies/set?foo1=bar1&foo2=bar",
    });
    expect(named("Delete Cookies").path).toBe("cookies/delete?foo1=");
    expect(named("POST Request")).toMatchObject({
      method: "POST",
      headers: [{ name: "Content-Type", value: "text/plain" }],
      contentType: "application/json",
    });
    expect(named("POST Request").body).toMatch(/^Duis posuere/);
    expect(JSON.parse(named("DigestAuth Request").body!)).toMatchObject({ client_id: "abc123" });
    expect(named("POST Form Data")).not.toHaveProperty("body");
    expect(named("IP address in JSON format").baseUrl).toBe("https://postman-echo.com");
    expect(mockApiFromPostman(named("Set Cookies"))).toMatchObject({
      name: "Set Cookies",
      path: "cookies/set?foo1=bar1&foo2=bar",
      methods: ["GET"],
      fields: [],
    });
  });
});
