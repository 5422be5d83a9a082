import {
  loadStoredMockApis,
  MOCK_APIS_KEY,
  prependMockApis,
  storeMockApis,
  type MockApi,
} from "./mockApis";

const api = (id: string) => ({ id }) as MockApi;
const stored = (count: number) => Array.from({ length: count }, (_, i) => ({ id: "old-" + i }));

describe("the stored mock API list", () => {
  beforeEach(() => localStorage.clear());

  it("refuses when 18 are stored and three more would pass 20", () => {
    expect(prependMockApis([api("a"), api("b"), api("c")], stored(18))).toBeNull();
  });

  it("puts three new APIs before 17 stored ones, dropping none", () => {
    const list = prependMockApis([api("a"), api("b"), api("c")], stored(17))!;
    expect(list).toHaveLength(20);
    expect(list.slice(0, 3)).toEqual([api("a"), api("b"), api("c")]);
    expect(list.slice(3)).toEqual(stored(17));
  });

  it.each([[null], ["not json"], ['{"a":1}']])("reads %s as an empty list", (text) => {
    if (text !== null) localStorage.setItem(MOCK_APIS_KEY, text);
    expect(loadStoredMockApis()).toEqual([]);
  });

  it("reads back what it stored", () => {
    storeMockApis(stored(2));
    expect(loadStoredMockApis()).toEqual(stored(2));
  });
});
