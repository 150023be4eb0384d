import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { settle } from "../../../test/deferred";
import { fakeService } from "../../../test/fakeShell";
import { currentSettingsTab, SettingsScreen, type SettingsScreenProps } from "./SettingsScreen";

describe("currentSettingsTab", () => {
  it.each([
    ["?tab=notifications", "notifications"],
    ["tab=organization", "organization"],
    ["?tab=billing", "account"],
    ["", "account"],
  ])("%j opens %s", (search, tab) => {
    expect(currentSettingsTab(search)).toBe(tab);
  });
});

function renderSettings(search: string, extra: Partial<SettingsScreenProps> = {}) {
  const props: SettingsScreenProps = {
    search,
    busy: false,
    message: null,
    automaticSignIn: false,
    backgroundRunning: false,
    backgroundSupported: false,
    nativeNotificationsSupported: false,
    platform: "windows",
    onAutomaticSignIn: vi.fn(),
    onBackgroundRunning: vi.fn(),
    onTab: vi.fn(),
    onSwitch: vi.fn(),
    onSignOut: vi.fn(),
    ...extra,
  };
  render(<SettingsScreen {...props} />);
  return props;
}

describe("SettingsScreen", () => {
  it("reports tab choices and marks the current tab", () => {
    const props = renderSettings("?tab=organization", { busy: true });
    const tab = screen.getByRole("button", { name: "Organization" });
    expect(tab.className).toBe("settings-tab is-active");
    expect(tab.getAttribute("aria-current")).toBe("page");
    expect((screen.getByRole("button", { name: "Waiting for the browser…" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Notifications" }));
    expect(props.onTab).toHaveBeenCalledWith("notifications");
  });

  it("shows only an exact true as on", async () => {
    fakeService({
      "GET /v1/notification-preferences": () => ({ status: 200, body: { changes: "true", intelligence: true } }),
    });
    renderSettings("?tab=notifications");
    await act(settle);
    expect((screen.getByRole("switch", { name: "Meaningful website changes" }) as HTMLInputElement).checked).toBe(false);
    expect((screen.getByRole("switch", { name: "Quorvane Intelligence findings" }) as HTMLInputElement).checked).toBe(
      true,
    );
  });

  it("turns a switch back when the save is refused, and confirms a good save", async () => {
    let status = 500;
    const transport = fakeService({
      "GET /v1/notification-preferences": () => ({ status: 200, body: { changes: false, intelligence: false } }),
      "PUT /v1/notification-preferences": () => ({ status }),
    });
    renderSettings("?tab=notifications");
    await act(settle);
    const changes = screen.getByRole("switch", { name: "Meaningful website changes" }) as HTMLInputElement;
    fireEvent.click(changes);
    await act(settle);
    expect(changes.checked).toBe(false);
    expect(screen.getByText("Notification preferences could not be saved.")).toBeTruthy();
    status = 200;
    fireEvent.click(changes);
    await act(settle);
    expect(changes.checked).toBe(true);
    expect(screen.getByText("Email preferences saved. In-app notifications stay on.")).toBeTruthy();
    const put = transport.mock.calls.at(-1)![0];
    expect(put.body).toBe('{"changes":true,"intelligence":false}');
    expect(put.headers).toContainEqual(["content-type", "application/json"]);
  });

  it("stays not ready with the load sentence when the service refuses", async () => {
    fakeService({ "GET /v1/notification-preferences": () => ({ status: 500 }) });
    renderSettings("?tab=notifications");
    await act(settle);
    expect(screen.getByText("Notification preferences could not be loaded.")).toBeTruthy();
    expect((screen.getByRole("switch", { name: "Meaningful website changes" }) as HTMLInputElement).disabled).toBe(true);
  });
});
