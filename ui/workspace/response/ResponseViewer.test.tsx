import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { downloadText } from "../../shell/download";
import type { MethodNodeData, ResponseOutput } from "../records";
import { useExecutionStore } from "../run/executionStore";
import { requestNode, response } from "../testing/factories";
import { ResponseViewer } from "./ResponseViewer";
import { TemplateVariablesList } from "./TemplateVariablesList";

vi.mock("../../shell/download", async (original) => ({
  ...(await original<typeof import("../../shell/download")>()),
  downloadText: vi.fn(),
}));

const res = (status: number, body: string, over: Partial<ResponseOutput> = {}) =>
  response({
    status,
    statusText: status === 200 ? "OK" : "Not Found",
    headers: [{ key: "content-type", value: "application/json" }],
    body,
    durationMs: 12,
    ...over,
  });

function show(data: MethodNodeData) {
  const setNodeData = vi.fn();
  const view = render(<ResponseViewer node={requestNode("m1", data)} setNodeData={setNodeData} />);
  return { setNodeData, ...view };
}

beforeEach(() => {
  act(() => useExecutionStore.setState({ responses: {}, responseHistory: {}, loading: {} }));
});

describe("ResponseViewer", () => {
  it("shows nothing without a result, and one result without a count or divider", () => {
    const { container } = show({});
    expect(container).toBeEmptyDOMElement();

    show({ response: res(404, "gone") });
    expect(screen.getByText("Respuesta")).toBeInTheDocument();
    expect(screen.queryByText("Diff")).toBeNull();
    expect(screen.queryByText("1/1")).toBeNull();
    expect(screen.getByText("Headers (1)")).toBeInTheDocument();
    expect(screen.getByText("12ms")).toBeInTheDocument();
    expect(screen.getByTestId("status-bar").className).toMatch(/red/);
  });

  it("prefers the list of the last run and numbers its results", () => {
    show({ response: res(200, "c"), responses: [res(200, "a"), res(302, "b")] });
    expect(screen.getByText("Respuestas (2)")).toBeInTheDocument();
    expect(screen.getByText("1/2")).toBeInTheDocument();
    expect(screen.getAllByTestId("response-body").map((b) => b.textContent)).toEqual(["a", "b"]);
    expect(screen.getAllByTestId("status-bar")[1].className).toMatch(/amber/);
  });

  it("toggles pretty-printing and leaves a body that is not JSON unchanged", () => {
    show({ responses: [res(200, '{"a":1}'), res(0, "Request failed", { statusText: "Error" })] });
    fireEvent.click(screen.getByText("Prettify"));
    const bodies = screen.getAllByTestId("response-body").map((b) => b.textContent);
    expect(bodies).toEqual(['{\n  "a": 1\n}', "Request failed"]);
    expect(screen.getAllByTestId("status-bar")[1].className).toMatch(/zinc/);
    fireEvent.click(screen.getByText("Crudo"));
    expect(screen.getAllByTestId("response-body")[0].textContent).toBe('{"a":1}');
  });

  it("diffs the pretty forms of two chosen results", () => {
    show({ responses: [res(200, '{"a":1,"b":2}'), res(200, '{"a":1,"b":3,"c":4}')] });
    fireEvent.click(screen.getByText("Diff"));
    const lines = () =>
      within(screen.getByTestId("diff"))
        .getAllByText(/./)
        .map((l) => l.textContent);
    expect(lines()).toEqual([" {", '   "a": 1,', '   "b": 2', " }"]);
    fireEvent.change(screen.getByLabelText("Derecha"), { target: { value: "1" } });
    expect(lines()).toEqual([
      " {",
      '   "a": 1,',
      '-  "b": 2',
      '+  "b": 3,',
      "-}",
      '+  "c": 4',
      "+}",
    ]);
    fireEvent.click(screen.getByText("Normal"));
    expect(screen.queryByTestId("diff")).toBeNull();
  });

  it("checks the body against a typed schema and shows the verdict", () => {
    show({ response: res(200, '{"name":"a"}') });
    const area = screen.getByPlaceholderText(/"required": \["id"\]/);
    fireEvent.change(area, {
      target: {
        value: '{"type":"object","required":["id"],"additionalProperties":false,"properties":{}}',
      },
    });
    fireEvent.click(screen.getByText("Validar"));
    expect(screen.getByText("id: Required field missing")).toBeInTheDocument();
    expect(screen.getByText("name: Unexpected field")).toBeInTheDocument();

    fireEvent.change(area, { target: { value: '{"type":"object"}' } });
    expect(screen.queryByText("id: Required field missing")).toBeNull();
    fireEvent.click(screen.getByText("Validar"));
    expect(screen.getByText("✓ Schema válido — sin errores")).toBeInTheDocument();
    fireEvent.click(screen.getAllByText("Limpiar")[1]);
    expect(screen.queryByText("✓ Schema válido — sin errores")).toBeNull();
  });

  it("gives one error for a failure body or a bad pattern, with no path", () => {
    show({ response: res(0, "Request failed (GET http://x): boom", { statusText: "Error" }) });
    const area = screen.getByPlaceholderText(/"required"/);
    fireEvent.change(area, { target: { value: '{"type":"object"}' } });
    fireEvent.click(screen.getByText("Validar"));
    const errors = screen.getByRole("list", { name: "Errores de schema" });
    expect(within(errors).getAllByRole("listitem")).toHaveLength(1);
    expect(errors.textContent).toMatch(/JSON/);
    expect(errors.textContent).not.toMatch(/^: /);
  });

  it("Limpiar removes both result fields", () => {
    const { setNodeData } = show({ response: res(200, "x") });
    fireEvent.click(screen.getByText("Limpiar"));
    expect(setNodeData).toHaveBeenCalledWith("m1", { response: undefined, responses: undefined });
  });

  it("opens the history newest first and shows the picked entry alone", () => {
    const history = Array.from({ length: 20 }, (_, i) => res(i % 2 ? 404 : 200, "r" + (i + 1)));
    act(() => useExecutionStore.setState({ responseHistory: { m1: history } }));
    const { setNodeData } = show({ response: history[19] });
    fireEvent.click(screen.getByLabelText("Historial"));
    const dialog = screen.getByRole("dialog", { name: "Historial de respuestas" });
    const entries = within(dialog).getAllByRole("button").slice(1);
    expect(entries).toHaveLength(20);
    expect(entries[0].textContent).toMatch(/#20$/);
    expect(entries[19].textContent).toMatch(/#1$/);
    fireEvent.click(entries[1]);
    expect(setNodeData).toHaveBeenCalledWith("m1", { response: history[18], responses: undefined });
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(screen.getByLabelText("Historial"));
    fireEvent.click(screen.getByTestId("history-backdrop"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("hides the history button until two entries exist", () => {
    act(() => useExecutionStore.setState({ responseHistory: { m1: [res(200, "x")] } }));
    show({ response: res(200, "x") });
    expect(screen.queryByLabelText("Historial")).toBeNull();
  });
});

describe("ResponseViewer with a large body", () => {
  // 200,000 characters on one line: far more rows than the box shows.
  const items = Array.from({ length: 9000 }, (_, i) => ({ id: i, name: "n" + i }));
  const big = JSON.stringify({ items }).slice(0, 120_000) + "x".repeat(80_000);
  const bigJson = JSON.stringify({ items });
  const shownText = () => screen.getAllByTestId("response-body")[0].textContent!;
  // The page has no layout here: the box is scrolled by hand.
  const scrollTo = (box: HTMLElement, top: number) => {
    Object.defineProperty(box, "scrollTop", { value: top, configurable: true });
    fireEvent.scroll(box);
  };

  it("draws only the rows in view, scrolls to the others and saves the whole body", () => {
    show({ response: res(200, big) });
    expect(screen.getByText(/^195 KB/)).toBeInTheDocument();
    // Cut every 80 characters (the width when nothing is laid out), twenty rows in view.
    expect(shownText().startsWith(big.slice(0, 80 * 20))).toBe(true);
    expect(shownText().length).toBeLessThan(80 * 22);
    const region = screen.getByRole("region", { name: "Body" });
    scrollTo(region, 1000 * 16);
    expect(shownText().startsWith(big.slice(1000 * 80, 1001 * 80))).toBe(true);
    fireEvent.click(screen.getByText("Guardar"));
    expect(downloadText).toHaveBeenCalledWith("respuesta.json", big, "application/json");
  });

  it("formats, diffs and checks a large body without holding up the page", async () => {
    show({ responses: [res(200, bigJson), res(200, bigJson.replace('"n5"', '"cinco"'))] });
    fireEvent.click(screen.getByText("Prettify"));
    // The raw rows stay while the formatted form is made after the click.
    expect(screen.getAllByText(/formateando/)).toHaveLength(2);
    expect(shownText().startsWith('{"items":')).toBe(true);
    await waitFor(() =>
      expect(screen.getAllByTestId("response-body")[0].textContent).toMatch(
        /^\{\n {2}"items": \[\n/,
      ),
    );

    fireEvent.click(screen.getByText("Diff"));
    fireEvent.change(screen.getByLabelText("Derecha"), { target: { value: "1" } });
    const diff = await screen.findByRole("region", { name: "Diff" });
    scrollTo(diff, 24 * 16);
    await waitFor(() =>
      expect(
        [...diff.querySelectorAll("[data-type=removed], [data-type=added]")].map(
          (r) => r.textContent,
        ),
      ).toEqual(['-      "name": "n5"\n', '+      "name": "cinco"\n']),
    );

    fireEvent.click(screen.getByText("Normal"));
    const area = screen.getAllByPlaceholderText(/"required"/)[0];
    fireEvent.change(area, { target: { value: '{"type":"array"}' } });
    fireEvent.click(screen.getAllByText("Validar")[0]);
    expect(screen.getAllByText("Validando...")).toHaveLength(1);
    // One verdict for the whole viewer, shown under each result.
    expect(await screen.findAllByText("Expected array")).toHaveLength(2);
  });
});

describe("TemplateVariablesList", () => {
  it("is empty without stored results and lists each node with its hints", () => {
    const { container } = render(<TemplateVariablesList />);
    expect(container).toBeEmptyDOMElement();
    act(() => {
      useExecutionStore.getState().setResponse("node-1712345678901", res(200, '{"a":1}'));
      useExecutionStore.getState().setResponse("b", res(0, "Request failed"));
    });
    expect(screen.getByText("Variables disponibles")).toBeInTheDocument();
    const entries = container.querySelectorAll("details");
    expect(entries[0].querySelector("summary")!.textContent).toBe("node-171(200)");
    expect(entries[0].textContent).toContain("$prev.body.path.to.field");
    expect(entries[1].querySelector("summary")!.textContent).toBe("b(0)");
    expect(entries[1].textContent).toContain("$prev.headers.X-*");
    expect(entries[1].textContent).not.toContain("$prev.body");
  });
});
