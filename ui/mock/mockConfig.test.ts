import { buildMockConfig, portOfUrl } from "./mockConfig";
import { defaultMockBody, type MockApi } from "./mockApis";
import { normalizeMockApis } from "./normalize";

const api = (stored: Record<string, unknown>): MockApi => normalizeMockApis([stored])[0];

describe("buildMockConfig", () => {
  it("builds the whole config of an API in its order, rate limit off", () => {
    const config = buildMockConfig(
      api({
        path: "api/users",
        methods: ["GET", "POST"],
        port: 31000,
        statusCode: 201,
        responseBody: "[1]",
        responseHeaders: [{ key: "x-a", value: "1" }],
        delayMs: 300,
        fields: [{ name: "n", type: "string", maxLength: 4 }],
        sampleData: [{ n: "a" }],
      }),
      [],
    );
    expect(Object.keys(config)).toEqual([
      "path",
      "methods",
      "status",
      "headers",
      "body",
      "port",
      "delayMs",
      "methodConfigs",
      "fields",
      "sampleData",
      "rateLimit",
      "envVars",
    ]);
    expect(config).toEqual({
      path: "api/users",
      methods: ["GET", "POST"],
      status: 201,
      headers: [{ key: "x-a", value: "1" }],
      body: "[1]",
      port: 31000,
      delayMs: 300,
      methodConfigs: [],
      fields: [{ name: "n", type: "string", maxLength: 4 }],
      sampleData: [{ n: "a" }],
      rateLimit: 0,
      envVars: {},
    });
  });

  const base = {
    statusCode: 202,
    responseBody: "api body",
    responseHeaders: [{ key: "h", value: "api" }],
  };
  it.each<[string, Record<string, unknown>, unknown]>([
    [
      "a member with everything is taken as it is",
      {
        POST: {
          statusCode: 404,
          responseBody: "gone",
          responseHeaders: [{ key: "h", value: "m" }],
        },
      },
      [{ method: "POST", status: 404, headers: [{ key: "h", value: "m" }], body: "gone" }],
    ],
    [
      "an empty member body answers the default body, not the API's",
      { POST: { statusCode: 200, responseBody: "" } },
      [
        {
          method: "POST",
          status: 200,
          headers: [{ key: "h", value: "api" }],
          body: defaultMockBody,
        },
      ],
    ],
    [
      "missing status and headers come from the API",
      { DELETE: { responseBody: "x" } },
      [{ method: "DELETE", status: 202, headers: [{ key: "h", value: "api" }], body: "x" }],
    ],
    [
      "members keep the map's order",
      { PUT: { responseBody: "1" }, GET: { responseBody: "2" } },
      ["PUT", "GET"],
    ],
  ])("%s", (_, methodBodies, expected) => {
    const configs = buildMockConfig(api({ ...base, methodBodies }), []).methodConfigs;
    if (typeof (expected as unknown[])[0] === "string") {
      expect(configs.map((c) => c.method)).toEqual(expected);
    } else {
      expect(configs).toEqual(expected);
    }
  });

  it("an API without a body answers the default body", () => {
    expect(buildMockConfig(api({}), []).body).toBe(defaultMockBody);
    expect(JSON.parse(defaultMockBody)).toEqual({ id: 1, name: "John Doe" });
    expect(defaultMockBody.split("\n")).toHaveLength(4);
  });

  it("hands the active variables as a map, a later key winning", () => {
    const vars = [
      { key: "host", value: "a" },
      { key: "token", value: "t" },
      { key: "host", value: "b" },
    ];
    expect({ ...buildMockConfig(api({}), vars).envVars }).toEqual({ host: "b", token: "t" });
  });

  it("keeps a stored port of 0 so the system picks a free one", () => {
    expect(buildMockConfig(api({ port: 0 }), []).port).toBe(0);
  });
});

describe("portOfUrl", () => {
  it.each([
    ["http://127.0.0.1:31000", 31000],
    ["http://127.0.0.1:80/api/users", 80],
    ["http://127.0.0.1:4000/a:5", 4000],
  ])("%s gives %i", (url, port) => expect(portOfUrl(url)).toBe(port));
});
