import { loadStoredMockApis, MOCK_APIS_KEY } from "./mockApis";

describe("the stored mock API list", () => {
  beforeEach(() => localStorage.clear());

  it.each([[null], ["not json"], ['{"a":1}']])("reads %s as an empty list", (text) => {
    if (text !== null) localStorage.setItem(MOCK_APIS_KEY, text);
    expect(loadStoredMockApis()).toEqual([]);
  });

  it("reads back a stored list as it is", () => {
    localStorage.setItem(MOCK_APIS_KEY, '[{"id":"a"},{"id":"b"}]');
    expect(loadStoredMockApis()).toEqual([{ id: "a" }, { id: "b" }]);
  });
});
