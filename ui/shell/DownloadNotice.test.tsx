import { act, fireEvent, render, screen } from "@testing-library/react";
import { DownloadNotice, useDownloadNotice } from "./DownloadNotice";

const report = (value: unknown) => act(() => window.__VARQO_ON_DOWNLOAD__?.(value));

describe("DownloadNotice", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    act(() => useDownloadNotice.getState().dismiss());
  });

  it("names the saved file and its folder, then goes by itself", () => {
    const { unmount } = render(<DownloadNotice />);
    report({ name: "mock-api-v1-v2-pedidos.json", folder: "/home/ana/Descargas", failure: null });
    expect(screen.getByRole("status")).toHaveTextContent(
      "Archivo guardadomock-api-v1-v2-pedidos.jsonen /home/ana/Descargas",
    );
    act(() => vi.advanceTimersByTime(8000));
    expect(screen.queryByRole("status")).toBeNull();
    // Unmounted, the page no longer listens.
    unmount();
    expect(window.__VARQO_ON_DOWNLOAD__).toBeUndefined();
  });

  it("says why a file was not saved and stays until closed", () => {
    render(<DownloadNotice />);
    report({ name: "request.py", folder: "/solo-lectura/Descargas", failure: "folder" });
    const alert = screen.getByRole("alert");
    expect(alert).toHaveTextContent(
      "No se pudo guardar el archivo" +
        "request.py" +
        "No se pudo crear la carpeta de descargas: /solo-lectura/Descargas",
    );
    act(() => vi.advanceTimersByTime(60_000));
    fireEvent.click(screen.getByRole("button", { name: "Cerrar aviso" }));
    expect(screen.queryByRole("alert")).toBeNull();
    report({ name: "request.py", folder: "/sys", failure: "unwritable" });
    expect(screen.getByRole("alert")).toHaveTextContent(
      "No se puede escribir en la carpeta de descargas: /sys",
    );
    // A reason this page does not know is still a failure.
    report({ name: "a.json", folder: "/d", failure: "disk on fire" });
    expect(screen.getByRole("alert")).toHaveTextContent("La descarga falló: /d");
  });

  it.each([null, "saved", { name: 1, folder: "/d", failure: null }, { name: "a.json" }])(
    "ignores the report %j",
    (value) => {
      render(<DownloadNotice />);
      report(value);
      expect(screen.queryByLabelText("Descarga")).toBeNull();
    },
  );
});
