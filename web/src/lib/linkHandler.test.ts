import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { classifyLink, handleDocumentClick, installLinkHandler, removeLinkHandlerForTests, setNavigationTarget } from "./linkHandler";
import { installPageBridge, setInvokeForTests } from "./shell";

const DOC = "quorvane://localhost/index.html";

describe("classifyLink", () => {
  it.each([
    ["/companies/c1", { kind: "app", path: "/companies/c1" }],
    ["quorvane://localhost/settings?tab=organization#x", { kind: "app", path: "/settings?tab=organization" }],
    ["/index.html#top", { kind: "ignore" }],
    ["https://example.com/pricing", { kind: "external", url: "https://example.com/pricing" }],
    ["HTTP://Example.COM", { kind: "external", url: "http://example.com/" }],
    ["http://localhost:5173/x", { kind: "ignore" }],
    ["http://127.0.0.1/x", { kind: "ignore" }],
    ["http://0.0.0.0/x", { kind: "ignore" }],
    ["http://[::1]:8080/x", { kind: "ignore" }],
    ["https://user:pw@example.com/", { kind: "ignore" }],
    ["mailto:someone@example.com", { kind: "ignore" }],
    ["javascript:void(0)", { kind: "ignore" }],
    ["file:///etc/passwd", { kind: "ignore" }],
    ["http://[::1", { kind: "ignore" }],
  ])("%j is %j", (href, expected) => {
    expect(classifyLink(href, DOC)).toEqual(expected);
  });
});

// happy-dom runs an anchor's own navigation while the click is still being
// dispatched, so the handler is called the way the document listener calls it.
describe("document click handler", () => {
  const invoke = vi.fn(async () => null);
  const navigate = vi.fn();

  beforeEach(() => {
    setInvokeForTests(invoke);
    installPageBridge();
    setNavigationTarget(navigate);
  });

  afterEach(() => {
    setNavigationTarget(null);
    invoke.mockClear();
    navigate.mockClear();
    document.body.innerHTML = "";
  });

  function click(href: string, init: { button?: number; defaultPrevented?: boolean } = {}) {
    document.body.innerHTML = `<a href="${href}"><span>link</span></a>`;
    const event = {
      target: document.querySelector("span"),
      button: init.button ?? 0,
      defaultPrevented: init.defaultPrevented ?? false,
      preventDefault: vi.fn(),
    };
    handleDocumentClick(event as unknown as MouseEvent);
    return event;
  }

  it("sends an outside https link to the shell and keeps the window", () => {
    const event = click("https://example.com/page");
    expect(event.preventDefault).toHaveBeenCalled();
    expect(invoke).toHaveBeenCalledWith("open_external", { url: "https://example.com/page" });
    expect(navigate).not.toHaveBeenCalled();
  });

  it("routes an in-page link inside the page", () => {
    const sameOrigin = new URL("/companies/c1", document.location.href).href;
    expect(click(sameOrigin).preventDefault).toHaveBeenCalled();
    expect(navigate).toHaveBeenCalledWith("/companies/c1");
  });

  it.each([
    ["a middle-button click", "https://example.com/", { button: 1 }],
    ["a loopback link", "http://localhost:8080/", {}],
    ["a click already handled", "https://example.com/", { defaultPrevented: true }],
    ["a mail link", "mailto:a@example.com", {}],
  ])("leaves %s alone", (_name, href, init) => {
    const event = click(href, init);
    expect(event.preventDefault).not.toHaveBeenCalled();
    expect(invoke).not.toHaveBeenCalled();
    expect(navigate).not.toHaveBeenCalled();
  });

  it("swallows a refused open_external", async () => {
    invoke.mockRejectedValueOnce("The link could not be opened." as never);
    click("https://example.com/");
    await Promise.resolve();
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it("is installed on the document once", () => {
    const add = vi.spyOn(document, "addEventListener");
    installLinkHandler();
    installLinkHandler();
    expect(add.mock.calls.filter(([type]) => type === "click")).toHaveLength(1);
    removeLinkHandlerForTests();
  });
});
