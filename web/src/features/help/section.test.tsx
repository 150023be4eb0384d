import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { SectionRouter } from "../../app/SectionRouter";
import { splitRoute, toAppPath } from "../../lib/inPageRoutes";
import { settle } from "../../test/deferred";
import { fakeService } from "../../test/fakeShell";

// The route held as the desktop root holds it, with the real help section loaded on demand.
function Root({ start }: { start: string }) {
  const [route, setRoute] = useState(start);
  const { path, search } = splitRoute(route);
  return (
    <>
      <div data-testid="route">{route}</div>
      <SectionRouter
        path={path}
        search={search}
        navigate={(target) => setRoute(toAppPath(target))}
        account={null}
        settings={null}
      />
    </>
  );
}

describe("help section", () => {
  beforeEach(() => {
    fakeService({
      "GET /v1/notifications": () => ({
        status: 200,
        body: { notifications: [], unreadCount: 0, limit: 20, offset: 0, hasMore: false },
      }),
    });
  });

  it("searches live without remounting the screen, and opens an article from the results", async () => {
    const user = userEvent.setup();
    render(<Root start="/help" />);
    const box = (await screen.findByRole("searchbox", { name: "Search help" })) as HTMLInputElement;
    await user.click(box);
    await user.type(box, "keychain");
    expect(screen.getByTestId("route").textContent).toBe("/help?q=keychain");
    expect(screen.getByRole("searchbox", { name: "Search help" })).toBe(box);
    expect(document.activeElement).toBe(box);
    expect(box.value).toBe("keychain");

    await user.click(screen.getByRole("link", { name: "Automatic sign-in and Keychain behavior" }));
    await act(settle);
    expect(screen.getByTestId("route").textContent).toBe("/help/automatic-sign-in?q=keychain");
    expect(screen.getByRole("heading", { level: 1, name: "Automatic sign-in and Keychain behavior" })).toBe(
      document.activeElement,
    );
  });
});
