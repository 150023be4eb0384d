import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installPageBridge } from "../../lib/shell";
import { deferred, settle } from "../../test/deferred";
import { fakeInvoke, fakeService, type ServiceAnswer } from "../../test/fakeShell";
import { DownloadButton } from "./components/DownloadButton";
import { EvidenceDownloads } from "./components/EvidenceDownloads";
import { ScreenshotViewer } from "./components/ScreenshotViewer";
import { downloadFile } from "./downloadFile";

const O = "3f2a9c4e-1b7d-4e8a-9c0f-5d6e7f8a9b0c";
const SHOT = `/v1/observations/${O}/artifacts/screenshot`;
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 255, 128]);
const file = (bytes = PNG, contentType = "image/png"): ServiceAnswer => ({ status: 200, bytes, contentType });

let tracked: string[];
let created: string[];
let revoked: string[];

beforeEach(() => {
  installPageBridge();
  tracked = [];
  window.orvelline = { track: (_type, properties) => tracked.push(properties.event_id) };
  created = [];
  revoked = [];
  let next = 0;
  vi.spyOn(URL, "createObjectURL").mockImplementation(() => {
    const url = `blob:test/${(next += 1)}`;
    created.push(url);
    return url;
  });
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((url) => void revoked.push(url));
});

afterEach(() => vi.useRealTimers());

describe("downloadFile", () => {
  it("hands the bytes to save_download", async () => {
    fakeService({ [`GET ${SHOT}?download=1`]: () => file() });
    const invoke = fakeInvoke({ save_download: () => "/home/u/Downloads/screenshot.png" });
    await downloadFile(`${SHOT}?download=1`, "screenshot.png");
    expect(invoke).toHaveBeenCalledWith("save_download", { filename: "screenshot.png", bodyBase64: "iVBORwD/gA==" });
    expect(tracked).toEqual([`evidence_downloaded:${O}:screenshot`]);
  });

  it("sends no evidence event for a change export", async () => {
    fakeService({ "GET /v1/changes/export": () => file(new TextEncoder().encode("id\n"), "text/csv") });
    fakeInvoke({ save_download: () => "/x" });
    await downloadFile("/v1/changes/export?format=csv&limit=100", "quorvane-changes.csv");
    expect(tracked).toEqual([]);
  });

  it.each([
    ["the service's message", { error: "gone", message: "This file is no longer kept." }, "This file is no longer kept."],
    ["the fallback", { message: "no error code" }, "The download could not be completed."],
  ])("a refusal fails with %s and saves nothing", async (_, body, text) => {
    fakeService({ [`GET ${SHOT}`]: () => ({ status: 410, body }) });
    const invoke = fakeInvoke({ save_download: () => "/x" });
    await expect(downloadFile(SHOT, "screenshot.png")).rejects.toThrow(text);
    expect(invoke).not.toHaveBeenCalled();
  });

  it("passes the shell's refusal on as the plain text it is", async () => {
    fakeService({ [`GET ${SHOT}`]: () => file() });
    fakeInvoke({
      save_download: () => {
        throw "The download could not be completed.";
      },
    });
    await expect(downloadFile(SHOT, "screenshot.png")).rejects.toBe("The download could not be completed.");
  });
});

describe("DownloadButton", () => {
  function renderButton() {
    const onError = vi.fn();
    render(<DownloadButton label="Rendered text" path={`/v1/observations/${O}/artifacts/rendered_text`} filename="rendered.txt" onError={onError} />);
    return onError;
  }

  it.each([
    ["a text rejection of the shell", "Disk full", "The download could not be completed."],
    ["an Error from the shell", new Error("The desktop shell is not available."), "The desktop shell is not available."],
  ])("shows the right sentence for %s", async (_, rejection, text) => {
    fakeService({ [`GET /v1/observations/${O}/artifacts/rendered_text`]: () => file(new Uint8Array([104, 105]), "text/plain") });
    fakeInvoke({
      save_download: () => {
        throw rejection;
      },
    });
    const onError = renderButton();
    fireEvent.click(screen.getByRole("button", { name: "Rendered text" }));
    await waitFor(() => expect(onError).toHaveBeenLastCalledWith(text));
    expect(onError.mock.calls[0]).toEqual([null]);
    expect((screen.getByRole("button", { name: "Rendered text" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("saves two files for two presses", async () => {
    fakeService({ [`GET /v1/observations/${O}/artifacts/rendered_text`]: () => file(new Uint8Array([104, 105]), "text/plain") });
    const invoke = fakeInvoke({ save_download: () => "/x" });
    const onError = renderButton();
    fireEvent.click(screen.getByRole("button", { name: "Rendered text" }));
    fireEvent.click(screen.getByRole("button", { name: "Rendered text" }));
    await waitFor(() => expect(invoke).toHaveBeenCalledTimes(2));
    expect(onError.mock.calls).toEqual([[null], [null]]);
  });
});

describe("ScreenshotViewer", () => {
  const open = (overrides: Partial<Parameters<typeof ScreenshotViewer>[0]> = {}) => {
    const onClose = vi.fn();
    const props = {
      pageUrl: "https://example.test/pricing",
      capturedAt: "2026-03-01T10:00:00Z",
      imagePath: SHOT,
      downloadPath: `${SHOT}?download=1`,
      downloadFilename: "screenshot.png",
      onClose,
      ...overrides,
    };
    const view = render(
      <div>
        <button type="button">Outside</button>
        <ScreenshotViewer {...props} />
      </div>,
    );
    return { onClose, view, props };
  };

  it("shows the picture from an object URL, zooms in steps of one half, and revokes the URL on close", async () => {
    fakeService({ [`GET ${SHOT}`]: () => file() });
    const { view } = open();
    expect(screen.getByRole("dialog", { name: "https://example.test/pricing" }).parentElement).toBe(document.body);
    const image = await screen.findByRole("img", { name: "Screenshot of https://example.test/pricing" });
    expect(image.getAttribute("src")).toBe("blob:test/1");
    // The view is tracked by an effect of the picture's render, which may run a task after it shows.
    await waitFor(() => expect(tracked).toEqual([`evidence_viewed:${O}`]));

    const zoomIn = screen.getByRole("button", { name: "Zoom in" });
    const zoomOut = screen.getByRole("button", { name: "Zoom out" });
    expect((zoomOut as HTMLButtonElement).disabled).toBe(true);
    const widths = [image.style.width];
    while (!zoomIn.hasAttribute("disabled")) {
      fireEvent.click(zoomIn);
      widths.push(image.style.width);
    }
    expect(widths).toEqual(["100%", "150%", "200%", "250%", "300%", "350%", "400%"]);
    expect((zoomOut as HTMLButtonElement).disabled).toBe(false);

    view.unmount();
    expect(revoked).toEqual(["blob:test/1"]);
  });

  it("closes on Escape pressed anywhere and on Close", () => {
    fakeService({ [`GET ${SHOT}`]: () => file() });
    const { onClose } = open();
    screen.getByRole("button", { name: "Outside" }).focus();
    fireEvent.keyDown(document.body, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("keeps Tab and Shift+Tab among its own controls, the scrollable picture included", async () => {
    fakeService({ [`GET ${SHOT}`]: () => file() });
    open();
    await screen.findByRole("img");
    const stage = screen.getByRole("region", { name: "Screenshot" });
    expect(stage.tabIndex).toBe(0);
    expect(stage.contains(screen.getByRole("img"))).toBe(true);
    const close = screen.getByRole("button", { name: "Close" });
    const zoomIn = screen.getByRole("button", { name: "Zoom in" });
    // "Zoom out" is disabled at the first level, so "Zoom in" is the first stop.
    const steps: [string, HTMLElement, boolean, HTMLElement][] = [
      ["Tab from the picture wraps to the first control", stage, false, zoomIn],
      ["Shift+Tab from the first control wraps to the picture", zoomIn, true, stage],
      ["Tab from outside comes back in", screen.getByRole("button", { name: "Outside" }), false, zoomIn],
      ["Shift+Tab from outside comes back in at the end", screen.getByRole("button", { name: "Outside" }), true, stage],
    ];
    expect(document.activeElement).toBe(close);
    for (const [step, from, shiftKey, to] of steps) {
      from.focus();
      const event = new KeyboardEvent("keydown", { key: "Tab", shiftKey, bubbles: true, cancelable: true });
      from.dispatchEvent(event);
      expect([step, event.defaultPrevented, document.activeElement]).toEqual([step, true, to]);
    }
    close.focus();
    const between = new KeyboardEvent("keydown", { key: "Tab", bubbles: true, cancelable: true });
    close.dispatchEvent(between);
    expect(between.defaultPrevented).toBe(false);
  });

  it("shows the service's message in place of the picture, and Download still works", async () => {
    fakeService({
      [`GET ${SHOT}`]: () => ({ status: 404, body: { error: "not_found", message: "The artifact was not found." } }),
      [`GET ${SHOT}?download=1`]: () => file(),
    });
    const invoke = fakeInvoke({ save_download: () => "/x" });
    open();
    expect(await screen.findByText("The artifact was not found.")).toBeTruthy();
    expect(screen.queryByText("Loading screenshot…")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Download" }));
    await waitFor(() => expect(invoke).toHaveBeenCalledWith("save_download", expect.objectContaining({ filename: "screenshot.png" })));
  });

  it.each([
    ["a text rejection", "The download could not be completed.", "The screenshot could not be downloaded."],
    ["an Error", new Error("The API address is not configured."), "The API address is not configured."],
  ])("a download failing with %s shows %j", async (_, rejection, text) => {
    fakeService({ [`GET ${SHOT}`]: () => file(), [`GET ${SHOT}?download=1`]: () => file() });
    fakeInvoke({
      save_download: () => {
        throw rejection;
      },
    });
    open();
    fireEvent.click(screen.getByRole("button", { name: "Download" }));
    expect(await screen.findByText(text)).toBeTruthy();
  });

  it("never shows the picture of an earlier path that answered late", async () => {
    const first = deferred<ServiceAnswer>();
    const OTHER = "/v1/observations/aaaaaaaa-1b7d-4e8a-9c0f-5d6e7f8a9b0c/artifacts/screenshot";
    fakeService({ [`GET ${SHOT}`]: () => first.promise, [`GET ${OTHER}`]: () => file() });
    const { view, props } = open();
    view.rerender(
      <div>
        <ScreenshotViewer {...props} imagePath={OTHER} />
      </div>,
    );
    const image = await screen.findByRole("img");
    expect(image.getAttribute("src")).toBe("blob:test/1");
    await act(async () => {
      first.resolve(file(new Uint8Array([1, 2, 3])));
      await settle();
    });
    expect(screen.getByRole("img").getAttribute("src")).toBe("blob:test/1");
    expect(created).toEqual(["blob:test/1"]);
    expect(tracked).toEqual(["evidence_viewed:aaaaaaaa-1b7d-4e8a-9c0f-5d6e7f8a9b0c"]);
  });

  it("a plain-text rejection of the shell while loading shows the viewer's own sentence", async () => {
    fakeService({
      [`GET ${SHOT}`]: () => {
        throw "Sign in again to continue.";
      },
    });
    open();
    expect((await screen.findByRole("alert")).textContent).toBe("The screenshot could not be loaded.");
  });

  it("bytes that do not decode show the load failure, and the bar keeps working", async () => {
    fakeService({ [`GET ${SHOT}`]: () => file(new Uint8Array([1, 2, 3]), "image/png") });
    open();
    fireEvent.error(await screen.findByRole("img"));
    expect(screen.getByRole("alert").textContent).toBe("The screenshot could not be loaded.");
    expect((screen.getByRole("button", { name: "Download" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("a geographic screenshot sends no view event", async () => {
    const GEO = "/v1/geographic-captures/8d1e2f3a-4b5c-4d6e-8f70-a1b2c3d4e5f6/artifacts/screenshot";
    fakeService({ [`GET ${GEO}`]: () => file() });
    open({ imagePath: GEO });
    await screen.findByRole("img");
    expect(tracked).toEqual([]);
  });
});

describe("EvidenceDownloads", () => {
  it("opens the viewer for the observation, closes it, and reports a failed file in its error line", async () => {
    fakeService({
      [`GET ${SHOT}`]: () => file(),
      [`GET /v1/observations/${O}/package`]: () => ({ status: 503, body: { error: "busy", message: "The package is being built." } }),
    });
    fakeInvoke({ save_download: () => "/x" });
    render(<EvidenceDownloads observationId={O} label="After Mar 1, 2026" pageUrl="https://example.test/" capturedAt="2026-03-01T10:00:00Z" />);
    expect(screen.getByText("After Mar 1, 2026")).toBeTruthy();
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual([
      "Screenshot",
      "Rendered text",
      "HTML source",
      "Extraction",
      "Evidence package",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Evidence package" }));
    expect((await screen.findByRole("alert")).textContent).toContain("The package is being built.");

    fireEvent.click(screen.getByRole("button", { name: "Screenshot" }));
    expect(screen.queryByText("The package is being built.")).toBeNull();
    await screen.findByRole("img", { name: "Screenshot of https://example.test/" });
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(revoked).toEqual(["blob:test/1"]);
  });
});
