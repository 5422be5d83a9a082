import {
  generateSampleRows,
  previewResponse,
  sampleDescriptions,
  sampleEmailDomains,
  samplePersons,
  sampleProducts,
  sampleRecordsJson,
  sampleValue,
  type MockField,
} from "./sampleData";

const field = (name: string, type = "string", extra: Partial<MockField> = {}): MockField => ({
  name,
  type,
  ...extra,
});
/** A random source that always answers `r`. */
const fixed = (r: number) => () => r;

describe("sampleValue", () => {
  it.each<[string, MockField, number, number, string]>([
    // name, field, row, random, value
    ["a price word gives 10..909 (low end)", field("precio", "int"), 0, 0, "10"],
    ["a price word gives 10..909 (high end)", field("PVP_total", "int"), 0, 0.9999, "909"],
    ["an age word gives 18..67 (low end)", field("edad", "int"), 0, 0, "18"],
    ["an age word gives 18..67 (high end)", field("edad", "int"), 0, 0.9999, "67"],
    ["'age' inside image gives ages", field("image", "int"), 0, 0, "18"],
    ["a price word is tested before an age word", field("price_age", "int"), 0, 0, "10"],
    ["any other int gives 1..1000", field("stock", "int"), 0, 0.9999, "1000"],
    ["a float has two decimals", field("peso", "float"), 0, 0.123456, "1234.56"],
    ["a bool is true below one half", field("ok", "bool"), 0, 0.49, "true"],
    ["a bool is false from one half", field("ok", "bool"), 0, 0.5, "false"],
    ["an e-mail word gives an address", field("email"), 0, 0, "user1@" + sampleEmailDomains[0]],
    [
      "e-mail words come before person words",
      field("correo_cliente"),
      2,
      0,
      "user3@" + sampleEmailDomains[2],
    ],
    [
      "row 5 takes the domain of row 0 again",
      field("email"),
      5,
      0,
      "user6@" + sampleEmailDomains[0],
    ],
    [
      "an e-mail is never cut",
      field("email", "string", { maxLength: 3 }),
      0,
      0,
      "user1@" + sampleEmailDomains[0],
    ],
    ["a description word gives descriptions", field("detalle"), 7, 0, sampleDescriptions[1]],
    ["a person word gives persons", field("nombre_cliente"), 3, 0, samplePersons[3]],
    ["usuari inside a name gives persons", field("Usuario"), 0, 0, samplePersons[0]],
    ["titulo gives products", field("titulo"), 1, 0, sampleProducts[1]],
    ["row 10 takes the first product again", field("sku"), 10, 0, sampleProducts[0]],
    ["any other type is text", field("x", "array_object"), 2, 0, sampleProducts[2]],
    ["a product is cut to maxLength", field("sku", "string", { maxLength: 6 }), 0, 0, "Laptop"],
    ["maxLength 0 cuts nothing", field("sku", "string", { maxLength: 0 }), 0, 0, sampleProducts[0]],
  ])("%s", (_, f, row, r, expected) => {
    expect(sampleValue(f, row, fixed(r))).toBe(expected);
  });

  it("has the ten products, ten persons, six descriptions and five domains", () => {
    expect([
      sampleProducts.length,
      samplePersons.length,
      sampleDescriptions.length,
      sampleEmailDomains.length,
    ]).toEqual([10, 10, 6, 5]);
    expect(sampleProducts[2]).toBe('Monitor 27"');
  });
});

describe("generateSampleRows", () => {
  it("makes n rows in field order, a later field of the same name winning", () => {
    const rows = generateSampleRows(
      [field("titulo"), field("email"), field("titulo", "int")],
      3,
      fixed(0),
    );
    expect(rows).toHaveLength(3);
    expect({ ...rows[2] }).toEqual({ titulo: "1", email: "user3@" + sampleEmailDomains[2] });
  });
});

describe("sampleRecordsJson", () => {
  const fields = [
    field("nombre"),
    field("edad", "int"),
    field("peso", "float"),
    field("ok", "bool"),
  ];
  it.each<[string, MockField[], Record<string, string>[], unknown]>([
    ["no rows give an empty list", fields, [], []],
    [
      "numbers, flags and texts by type",
      fields,
      [{ nombre: "Ana", edad: " 30 ", peso: "2.5", ok: "1" }],
      [{ id: 1, nombre: "Ana", edad: 30, peso: 2.5, ok: true }],
    ],
    [
      "empty, non-numeric and zero give 0; anything but true or 1 is false",
      fields,
      [
        { nombre: "", edad: "abc", peso: "", ok: "yes" },
        { edad: "0", ok: "true" },
      ],
      [
        { id: 1, nombre: "", edad: 0, peso: 0, ok: false },
        { id: 2, nombre: "", edad: 0, peso: 0, ok: true },
      ],
    ],
    [
      "a field named id replaces the id and keeps its first place",
      [field("nombre"), field("id", "int")],
      [{ nombre: "a", id: "7" }],
      [{ id: 7, nombre: "a" }],
    ],
  ])("%s", (_, f, rows, expected) => {
    const text = sampleRecordsJson(f, rows);
    expect(JSON.parse(text)).toEqual(expected);
    expect(text).toBe(JSON.stringify(expected, null, 2));
  });

  it("takes fields named like object internals as plain data", () => {
    const fields = [field("__proto__"), field("constructor", "int"), field("toString", "bool")];
    const rows = generateSampleRows(fields, 1, fixed(0));
    expect(Object.keys(rows[0])).toEqual(["__proto__", "constructor", "toString"]);
    expect(JSON.parse(sampleRecordsJson(fields, rows))).toEqual([
      JSON.parse('{"id":1,"__proto__":"Laptop Gamer","constructor":1,"toString":true}'),
    ]);
    expect(JSON.parse(previewResponse(fields, []))).toEqual(
      JSON.parse('{"id":1,"__proto__":"__proto___ejemplo","constructor":0,"toString":false}'),
    );
  });

  it("keeps the id first even when a field named id comes later", () => {
    const text = sampleRecordsJson([field("a"), field("id")], [{ a: "x", id: "y" }]);
    expect(Object.keys(JSON.parse(text)[0])).toEqual(["id", "a"]);
  });
});

describe("previewResponse", () => {
  it.each<[string, MockField[], Record<string, string>[], unknown]>([
    ["without fields, a hint", [], [], { message: "Agregá campos para ver la respuesta" }],
    [
      "with fields but no rows, one example object",
      [
        field("n", "int"),
        field("f", "float"),
        field("b", "bool"),
        field("s"),
        field("v", "string", { value: "hola" }),
      ],
      [],
      { id: 1, n: 0, f: 0, b: false, s: "s_ejemplo", v: "hola" },
    ],
    ["with rows, the records (blank rows included)", [field("s")], [{ s: "" }], [{ id: 1, s: "" }]],
  ])("%s", (_, f, rows, expected) => {
    expect(previewResponse(f, rows)).toBe(JSON.stringify(expected, null, 2));
  });
});
