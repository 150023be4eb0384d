import { act, screen } from "@testing-library/react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SENT_IDS_KEY } from "../lib/analytics";
import { removeLinkHandlerForTests } from "../lib/linkHandler";
import { settle } from "../test/deferred";
import { fakeInvoke } from "../test/fakeShell";
import { start } from "./start";

const render = vi.hoisted(() => ({ fault: false }));

vi.mock("./DesktopApp", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./DesktopApp")>();
  return {
    DesktopApp: (props: Parameters<typeof actual.DesktopApp>[0]) => {
      if (render.fault) throw new Error("render fault");
      return <actual.DesktopApp {...props} />;
    },
  };
});

const CONFIG = {
  apiBaseUrl: null,
  oauthConfigured: false,
  signedIn: false,
  automaticSignIn: false,
  backgroundRunning: false,
  platform: "windows",
  backgroundSupported: false,
  nativeNotificationsSupported: false,
};

describe("start", () => {
  let root: Root | null = null;

  beforeEach(() => {
    document.body.innerHTML = '<div id="root"></div>';
  });

  afterEach(() => {
    render.fault = false;
    act(() => root?.unmount());
    root = null;
    removeLinkHandlerForTests();
    document.head.innerHTML = "";
  });

  async function run() {
    await act(async () => {
      root = await start();
      await settle();
    });
  }

  it.each([
    ["a text carrying a token word", "refresh_token leaked", "Quorvane Desktop could not start."],
    ["a plain sentence", "The desktop could not read its settings.", "The desktop could not read its settings."],
    ["an answer of the wrong shape", undefined, "Quorvane Desktop could not start."],
  ])("shows the start panel for %s", async (_name, rejection, shown) => {
    fakeInvoke({
      desktop_config: () => {
        if (rejection === undefined) return { platform: 7 };
        throw rejection;
      },
    });
    await run();
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.getByAltText("Quorvane")).toBeTruthy();
    expect(window.sessionStorage.getItem(SENT_IDS_KEY)).toBeNull();
  });

  it("adds the favicon, queues the session start and shows the missing-address panel", async () => {
    const invoke = fakeInvoke({ desktop_config: () => CONFIG });
    await run();
    expect(document.head.querySelector('link[rel="icon"][type="image/png"]')).toBeTruthy();
    expect(screen.getByText("The API address is not configured for this desktop build.")).toBeTruthy();
    expect(JSON.parse(window.sessionStorage.getItem(SENT_IDS_KEY)!)).toEqual(["desktop_session_started"]);
    expect(invoke.mock.calls.map(([command]) => command)).toEqual(["desktop_config"]);
  });

  it("shows the start panel when the first render fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    render.fault = true;
    fakeInvoke({ desktop_config: () => CONFIG });
    await run();
    expect(screen.getByText("Quorvane Desktop could not start.")).toBeTruthy();
    expect(screen.getByAltText("Quorvane")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("fails with Missing #root when the document has no root", async () => {
    document.body.innerHTML = "";
    fakeInvoke({ desktop_config: () => CONFIG });
    await expect(start()).rejects.toThrow("Missing #root");
  });
});
