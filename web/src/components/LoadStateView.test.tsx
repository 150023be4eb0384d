import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { LoadState } from "../lib/hooks/useLoad";
import { LoadStateView } from "./LoadStateView";

function show(state: LoadState<string>, retry = vi.fn()) {
  render(
    <LoadStateView state={state} loadingText="Loading things…" retry={retry}>
      {(data) => <p>Data {data}</p>}
    </LoadStateView>,
  );
  return retry;
}

describe("LoadStateView", () => {
  it("shows the loading sentence as a status", () => {
    show({ status: "loading" });
    expect(screen.getByRole("status").textContent).toBe("Loading things…");
  });

  it("shows the error sentence with Try again", () => {
    const retry = show({ status: "error", message: "Things could not be loaded." });
    expect(screen.getByRole("alert").textContent).toContain("Things could not be loaded.");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(retry).toHaveBeenCalledTimes(1);
  });

  it("shows the content when ready", () => {
    show({ status: "ready", data: "here" });
    expect(screen.getByText("Data here")).toBeTruthy();
    expect(screen.queryByRole("status")).toBeNull();
  });
});
