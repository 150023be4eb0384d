import { fireEvent, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { describe, expect, it, vi } from "vitest";
import { ErrorBoundary, ScreenFault } from "../components/ErrorBoundary";
import { retryableLazy } from "./retryableLazy";

describe("retryableLazy", () => {
  it("fetches a module again after a failed fetch, when the screen tries again", async () => {
    const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
    let online = false;
    const loader = vi.fn(async () => {
      if (!online) throw new TypeError("Importing a module script failed.");
      return { default: ({ name }: { name: string }) => <h1>Hello {name}</h1> };
    });
    const Greeting = retryableLazy(loader);
    render(
      <ErrorBoundary fallback={(retry) => <ScreenFault retry={retry} />}>
        <Suspense fallback={<p>Loading…</p>}>
          <Greeting name="Ada" />
        </Suspense>
      </ErrorBoundary>,
    );
    expect(await screen.findByText("This screen could not be shown.")).toBeTruthy();
    online = true;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByRole("heading", { name: "Hello Ada" })).toBeTruthy();
    quiet.mockRestore();
  });
});
