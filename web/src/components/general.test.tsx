import { fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";
import { FilterGroup } from "./FilterGroup";
import { Pager } from "./Pager";
import { SearchField } from "./SearchField";

describe("Pager", () => {
  it.each([
    ["from offset 10 back to 0", 10, 25, true, "Previous", 0],
    ["forward by the limit", 10, 25, true, "Next", 35],
    ["back by the limit", 50, 25, false, "Previous", 25],
  ])("%s", (_, offset, limit, hasMore, button, expected) => {
    const onOffset = vi.fn();
    render(<Pager offset={offset} limit={limit} hasMore={hasMore} onOffset={onOffset} />);
    fireEvent.click(screen.getByRole("button", { name: button }));
    expect(onOffset).toHaveBeenCalledWith(expected);
  });

  it("disables Previous at offset 0 and Next without more", () => {
    render(<Pager offset={0} limit={25} hasMore={false} onOffset={() => {}} />);
    expect(screen.getByRole("button", { name: "Previous" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Next" })).toHaveProperty("disabled", true);
  });
});

describe("ConfirmDialog", () => {
  it("is named by its title and shows Saving… while pending, with both buttons disabled", () => {
    render(<ConfirmDialog title="Pause monitoring" message="Monitoring stops." confirmLabel="Pause" pending onConfirm={() => {}} onCancel={() => {}} />);
    expect(screen.getByRole("dialog", { name: "Pause monitoring" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Saving…" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Cancel" })).toHaveProperty("disabled", true);
  });

  it("calls back on confirm and cancel, and keeps confirm disabled when told", () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    const { rerender } = render(
      <ConfirmDialog title="T" message="M" confirmLabel="Go" pending={false} onConfirm={onConfirm} onCancel={onCancel} />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Go" }));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect([onConfirm.mock.calls.length, onCancel.mock.calls.length]).toEqual([1, 1]);
    rerender(<ConfirmDialog title="T" message="M" confirmLabel="Go" pending={false} confirmDisabled onConfirm={onConfirm} onCancel={onCancel} />);
    expect(screen.getByRole("button", { name: "Go" })).toHaveProperty("disabled", true);
  });
});


describe("ConfirmDialog focus", () => {
  // The prompt is opened by a button and closed by its host, as the company screen and the rows do.
  function Host({ pending = false, onCancel = () => {} }: { pending?: boolean; onCancel?: () => void }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          Archive Company
        </button>
        {open && (
          <ConfirmDialog
            title="Archive company"
            message="M"
            confirmLabel="Archive Company"
            pending={pending}
            onConfirm={() => setOpen(false)}
            onCancel={() => {
              onCancel();
              setOpen(false);
            }}
          />
        )}
      </>
    );
  }

  const opener = () => screen.getAllByRole("button", { name: "Archive Company" })[0]!;
  const open = () => {
    opener().focus();
    fireEvent.click(opener());
    return screen.getByRole("dialog", { name: "Archive company" });
  };

  it.each([
    ["Escape", (dialog: HTMLElement) => fireEvent.keyDown(dialog, { key: "Escape" })],
    ["Cancel", (dialog: HTMLElement) => fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }))],
    ["confirming", (dialog: HTMLElement) => fireEvent.click(within(dialog).getByRole("button", { name: "Archive Company" }))],
  ])("takes the focus on opening and gives it back to its opener after %s", (_, close) => {
    render(<Host />);
    const dialog = open();
    expect(dialog.contains(document.activeElement)).toBe(true);
    expect(document.activeElement?.textContent).toBe("Archive Company");
    close(dialog);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener());
  });

  it("ignores Escape while its action runs", () => {
    const onCancel = vi.fn();
    render(<Host pending onCancel={onCancel} />);
    fireEvent.keyDown(open(), { key: "Escape" });
    expect(onCancel).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).not.toBeNull();
  });
});

it("FilterGroup marks the current value pressed and reports a press", () => {
  const onChange = vi.fn();
  const options = [
    { value: "active", label: "Active 3" },
    { value: "paused", label: "Paused 1" },
  ] as const;
  render(<FilterGroup label="Monitored pages" value="active" options={options} onChange={onChange} />);
  const group = screen.getByRole("group", { name: "Monitored pages" });
  expect(group.querySelectorAll('[aria-pressed="true"]')).toHaveLength(1);
  expect(screen.getByRole("button", { name: "Active 3" }).getAttribute("aria-pressed")).toBe("true");
  fireEvent.click(screen.getByRole("button", { name: "Paused 1" }));
  expect(onChange).toHaveBeenCalledWith("paused");
});

it("SearchField is labelled by its placeholder text and reports every edit", () => {
  const onChange = vi.fn();
  render(<SearchField label="Search pages or companies" value="" onChange={onChange} />);
  const input = screen.getByRole("searchbox", { name: "Search pages or companies" });
  expect(input.getAttribute("placeholder")).toBe("Search pages or companies");
  expect(input.getAttribute("autocomplete")).toBe("off");
  fireEvent.change(input, { target: { value: "north" } });
  expect(onChange).toHaveBeenCalledWith("north");
});
