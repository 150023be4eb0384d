import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { LifecyclePrompt } from "./LifecyclePrompt";

describe("LifecyclePrompt", () => {
  it("keeps Correct URL disabled while the field is blank and sends the trimmed URL", () => {
    const onConfirm = vi.fn();
    render(<LifecyclePrompt action="correct-url" saving={false} onConfirm={onConfirm} onCancel={() => {}} />);
    const confirm = screen.getByRole("button", { name: "Correct URL" });
    const field = screen.getByRole("textbox", { name: "Replacement URL" });
    expect(confirm).toHaveProperty("disabled", true);
    fireEvent.change(field, { target: { value: "   " } });
    expect(confirm).toHaveProperty("disabled", true);
    fireEvent.change(field, { target: { value: "  https://a.example/plans " } });
    fireEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledWith("https://a.example/plans");
  });

  it.each([
    ["correct-url", "Correct URL"],
    ["replace", "Replace page"],
  ] as const)("%s holds its URL field inside the dialog, which takes the focus there", (action, title) => {
    render(<LifecyclePrompt action={action} saving={false} onConfirm={() => {}} onCancel={() => {}} />);
    const field = within(screen.getByRole("dialog", { name: title })).getByRole("textbox", { name: "Replacement URL" });
    expect(document.activeElement).toBe(field);
  });

  it("asks for no URL when pausing", () => {
    const onConfirm = vi.fn();
    render(<LifecyclePrompt action="pause" saving={false} onConfirm={onConfirm} onCancel={() => {}} />);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.getByRole("dialog", { name: "Pause monitoring" }).textContent).toContain("Monitoring stops.");
    fireEvent.click(screen.getByRole("button", { name: "Pause" }));
    expect(onConfirm).toHaveBeenCalledWith();
  });
});
