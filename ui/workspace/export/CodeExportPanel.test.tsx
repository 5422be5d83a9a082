import { act, fireEvent, render, screen } from "@testing-library/react";
import { useEnvironmentStore } from "../environments/environmentStore";
import type { FlowEdge, FlowNode } from "../records";
import { CodeExportPanel, QUIET_MS } from "./CodeExportPanel";

const nodes: FlowNode[] = [
  {
    id: "u",
    type: "url",
    position: { x: 0, y: 0 },
    data: { title: "Users", url: "{{base}}/users" },
  },
  {
    id: "r",
    type: "method",
    position: { x: 0, y: 0 },
    data: { method: "POST", body: '{"html":"<img src=x onerror=alert(1)>"}' },
  },
];
const edges: FlowEdge[] = [{ id: "e", source: "u", target: "r" }];

const code = () => screen.getByTestId("export-code");
/** The drawn lines of code, as the user reads them. */
const codeLines = () => [...code().querySelectorAll("[data-line]")].map((l) => l.textContent);
const lineNumbers = () =>
  [...code().querySelectorAll("[data-line]")].map((l) => l.previousSibling!.textContent);
const writeText = vi.fn<(text: string) => Promise<void>>();

beforeEach(() => {
  writeText.mockReset().mockResolvedValue(undefined);
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  useEnvironmentStore.setState({
    profiles: [{ name: "dev", vars: [{ key: "base", value: "http://api" }] }],
    activeProfile: "dev",
  });
});

describe("CodeExportPanel", () => {
  it("shows the count, the cURL text with line numbers, and no markup from the canvas", () => {
    render(<CodeExportPanel nodes={nodes} edges={edges} onClose={() => {}} />);
    expect(screen.getByText("1 endpoint detectado en el canvas")).toBeInTheDocument();
    expect(code()).toHaveTextContent('curl -X POST "http://api/users"');
    expect(lineNumbers()).toEqual(["1", "2", "3", "4"]);
    expect(code().querySelector("img")).toBeNull();
    expect(codeLines().join("\n")).toContain("<img src=x onerror=alert(1)>");
    expect(code().querySelector(".hl-string")).toHaveTextContent('"http://api/users"');
  });

  it("follows the language tabs and the resolve switch at once", () => {
    render(<CodeExportPanel nodes={nodes} edges={edges} onClose={() => {}} />);
    fireEvent.click(screen.getByRole("tab", { name: "Python" }));
    expect(screen.getByRole("tab", { name: "Python" })).toHaveAttribute("aria-selected", "true");
    expect(code()).toHaveTextContent("import requests");
    fireEvent.click(screen.getByLabelText("Resolver variables con valores actuales"));
    expect(code()).toHaveTextContent('"{{base}}/users"');
  });

  it("follows the canvas once it has been still a moment; copying takes the text as it is now", async () => {
    vi.useFakeTimers();
    try {
      const canvas = (url: string, list = nodes) =>
        list.map((n) => (n.id === "u" ? { ...n, data: { ...n.data, url } } : n));
      const { rerender } = render(
        <CodeExportPanel nodes={nodes} edges={edges} onClose={() => {}} />,
      );
      // Keys typed into the address, each within the quiet time of the last.
      for (const url of ["{{base}}/o", "{{base}}/or", "{{base}}/ord"]) {
        rerender(<CodeExportPanel nodes={canvas(url)} edges={edges} onClose={() => {}} />);
        act(() => vi.advanceTimersByTime(QUIET_MS - 50));
        expect(code()).toHaveTextContent('"http://api/users"');
      }
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copiar" })));
      expect(writeText).toHaveBeenCalledWith(expect.stringContaining('"http://api/ord"'));
      act(() => vi.advanceTimersByTime(50));
      expect(code()).toHaveTextContent('"http://api/ord"');

      rerender(<CodeExportPanel nodes={[nodes[1]]} edges={[]} onClose={() => {}} />);
      expect(screen.getByText("0 endpoints detectados en el canvas")).toBeInTheDocument();
      act(() => vi.advanceTimersByTime(QUIET_MS));
      expect(code()).toHaveTextContent("// No hay endpoints para exportar");
    } finally {
      vi.useRealTimers();
    }
  });

  it("copies the plain text and says so for two seconds; a refusal changes nothing", async () => {
    vi.useFakeTimers();
    try {
      render(<CodeExportPanel nodes={nodes} edges={edges} onClose={() => {}} />);
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copiar" })));
      expect(writeText).toHaveBeenCalledWith(expect.stringContaining('"{\\"html\\":\\"<img src=x'));
      expect(screen.getByRole("button", { name: "✓ Copiado" })).toBeInTheDocument();
      act(() => vi.advanceTimersByTime(2000));
      expect(screen.getByRole("button", { name: "Copiar" })).toBeInTheDocument();

      writeText.mockRejectedValueOnce(new Error("denied"));
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copiar" })));
      expect(screen.getByRole("button", { name: "Copiar" })).toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });

  it("offers the text as request. plus the language's extension", async () => {
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => (blobs.push(blob), "blob:x"));
    URL.revokeObjectURL = vi.fn();
    const names: string[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      names.push(this.download);
    });
    render(<CodeExportPanel nodes={nodes} edges={edges} onClose={() => {}} />);
    fireEvent.click(screen.getByRole("tab", { name: "Rust" }));
    fireEvent.click(screen.getByRole("button", { name: "Descargar" }));
    click.mockRestore();
    expect(names).toEqual(["request.rs"]);
    expect(blobs[0].type).toBe("text/plain;charset=utf-8");
    expect(await blobs[0].text()).toContain("use reqwest::Client;");
  });
});
