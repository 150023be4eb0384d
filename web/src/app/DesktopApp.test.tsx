import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { SENT_IDS_KEY } from "../lib/analytics";
import { DashboardSessionCache } from "../features/dashboard/api/sessionCache";
import { settle } from "../test/deferred";
import { API_BASE, fakeInvoke, fakeService } from "../test/fakeShell";
import { EMPTY_DASHBOARD_VIEW } from "../test/records";
import type { DesktopConfig } from "./config";
import { DesktopApp } from "./DesktopApp";

const CONFIG: DesktopConfig = {
  apiBaseUrl: API_BASE,
  oauthConfigured: true,
  signedIn: false,
  automaticSignIn: false,
  backgroundRunning: false,
  platform: "windows",
  backgroundSupported: false,
  nativeNotificationsSupported: false,
};

const emptyBell = { notifications: [], unreadCount: 0, limit: 20, offset: 0, hasMore: false };

async function renderApp(config: Partial<DesktopConfig> = {}) {
  render(<DesktopApp config={{ ...CONFIG, ...config }} />);
  await act(settle);
}

async function press(name: string | RegExp) {
  fireEvent.click(screen.getByRole("button", { name }));
  await act(settle);
}

const sentIds = () => JSON.parse(window.sessionStorage.getItem(SENT_IDS_KEY) ?? "[]") as string[];

describe("DesktopApp", () => {
  beforeEach(() => {
    fakeService({
      "GET /v1/notifications": () => ({ status: 200, body: emptyBell }),
      "GET /v1/notification-preferences": () => ({ status: 200, body: { changes: false, intelligence: false } }),
    });
  });

  it("shows only the configuration sentence without an API address", async () => {
    const invoke = fakeInvoke({});
    await renderApp({ apiBaseUrl: null });
    expect(screen.getByText("The API address is not configured for this desktop build.")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
    expect(invoke).not.toHaveBeenCalled();
  });

  it("signs in, resets the session and reports the sign-in once", async () => {
    fakeInvoke({ sign_in: () => ({ outcome: "restored", message: null }) });
    DashboardSessionCache.dashboardView.set(EMPTY_DASHBOARD_VIEW);
    await renderApp();
    await press("Sign in");
    expect(screen.getByRole("navigation", { name: "Primary" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Dashboard" }).getAttribute("aria-current")).toBe("page");
    expect(DashboardSessionCache.dashboardView.has()).toBe(false);
    expect(sentIds()).toContain("desktop_authenticated");
  });

  it("switches to the browser-first screen when the credential store refuses", async () => {
    const invoke = fakeInvoke({
      sign_in: () => ({ outcome: "credential_access_denied", message: "" }),
      sign_in_browser: () => null,
    });
    await renderApp();
    await press("Sign in");
    expect(screen.getByText("Quorvane could not access the saved sign-in on this Windows desktop.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Try saved sign-in" })).toBeTruthy();
    await press("Sign in with browser");
    expect(invoke).toHaveBeenCalledWith("sign_in_browser", undefined);
    expect(screen.getByRole("navigation", { name: "Primary" })).toBeTruthy();
  });

  it.each([
    ["a plain shell sentence", "Sign-in was cancelled.", "Sign-in was cancelled."],
    ["a text carrying a token word", "refresh_token=abc rejected", "Sign-in could not be completed."],
    ["an error object", new Error("boom"), "Sign-in could not be completed."],
  ])("shows %s from a failed sign-in through the message rule", async (_name, rejection, shown) => {
    fakeInvoke({
      sign_in: () => {
        throw rejection;
      },
    });
    await renderApp();
    await press("Sign in");
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Sign in" })).toBeTruthy();
  });

  it("reads Signing in… and disables the controls while busy", async () => {
    let finish!: (value: unknown) => void;
    fakeInvoke({ sign_in: () => new Promise((resolve) => (finish = resolve)) });
    await renderApp();
    await press("Sign in");
    const busyButton = screen.getByRole("button", { name: "Signing in…" }) as HTMLButtonElement;
    expect(busyButton.disabled).toBe(true);
    expect((screen.getByRole("checkbox") as HTMLInputElement).disabled).toBe(true);
    await act(async () => {
      finish({ outcome: "browser", message: null });
      await settle();
    });
    expect(screen.getByRole("navigation", { name: "Primary" })).toBeTruthy();
  });

  it("signs out with an unrevoked grant: sign-in screen, message, automatic sign-in off, event forgotten", async () => {
    fakeInvoke({
      sign_out: () => ({ revocation: "unavailable" }),
      sign_in: () => ({ outcome: "browser", message: null }),
    });
    window.sessionStorage.setItem(SENT_IDS_KEY, JSON.stringify(["desktop_authenticated", "other"]));
    await renderApp({ signedIn: true, automaticSignIn: true });
    await press("Sign out");
    expect(screen.getByText("This computer is signed out. The sign-in grant could not be revoked.")).toBeTruthy();
    expect((screen.getByRole("checkbox") as HTMLInputElement).checked).toBe(false);
    expect(sentIds()).toEqual(["other"]);
  });

  it("stays signed in on the My Account tab when sign-out fails", async () => {
    fakeInvoke({
      sign_out: () => {
        throw "Quorvane could not access the saved sign-in on this Windows desktop.";
      },
    });
    await renderApp({ signedIn: true });
    await press("Sign out");
    expect(await screen.findByRole("heading", { name: "My Account" })).toBeTruthy();
    expect(screen.getByText("Quorvane could not access the saved sign-in on this Windows desktop.")).toBeTruthy();
  });

  it("turns automatic sign-in back when the shell cannot save it", async () => {
    fakeInvoke({
      set_automatic_sign_in: () => {
        throw "";
      },
    });
    await renderApp({ automaticSignIn: true });
    const box = screen.getByRole("checkbox") as HTMLInputElement;
    fireEvent.click(box);
    await act(settle);
    expect(box.checked).toBe(true);
    expect(screen.getByText("Automatic sign-in could not be saved.")).toBeTruthy();
    expect(screen.getByText(/restore your saved session from Windows Credential Manager/)).toBeTruthy();
  });

  it("switches organization: dashboard opens and the confirmation waits on the settings screen", async () => {
    fakeInvoke({ switch_organization: () => null });
    await renderApp({ signedIn: true });
    await press("Settings");
    await press("Organization");
    await press("Switch organization");
    expect(screen.getByRole("button", { name: "Dashboard" }).getAttribute("aria-current")).toBe("page");
    await press("Settings");
    expect(screen.getByText("This desktop is now using the organization you selected.")).toBeTruthy();
  });

  it("navigates by section to a screen loaded on demand", async () => {
    fakeInvoke({});
    await renderApp({ signedIn: true });
    await press("Monitored Pages");
    expect(await screen.findByRole("heading", { name: "Monitored Pages" }, { timeout: 5000 })).toBeTruthy();
  });
});
