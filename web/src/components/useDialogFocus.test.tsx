import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useRef, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../test/deferred";
import { watchFocusMarks } from "../test/focusMarks";
import { ConfirmDialog } from "./ConfirmDialog";
import { InPlaceForm } from "./InPlaceForm";

afterEach(() => vi.restoreAllMocks());

describe("a form that opens in place of its action", () => {
  // As on the screens: the action is hidden while its form is open and comes back when it closes.
  function Host({ save }: { save: () => Promise<void> }) {
    const [open, setOpen] = useState(false);
    const [busy, setBusy] = useState(false);
    const action = useRef<HTMLButtonElement>(null);
    return (
      <>
        <a href="/help">Help</a>
        {!open && (
          <button ref={action} type="button" onClick={() => setOpen(true)}>
            Edit Company
          </button>
        )}
        {open && (
          <InPlaceForm
            busy={busy}
            returnTo={action}
            onCancel={() => setOpen(false)}
            onSubmit={(event) => {
              event.preventDefault();
              setBusy(true);
              void save().then(() => {
                setBusy(false);
                setOpen(false);
              });
            }}
          >
            <label>
              Name
              <input type="text" />
            </label>
            <button type="submit">Save</button>
            <button type="button" onClick={() => setOpen(false)}>
              Cancel
            </button>
          </InPlaceForm>
        )}
      </>
    );
  }

  const action = () => screen.getByRole("button", { name: "Edit Company" });

  it.each([
    ["Escape", async () => userEvent.keyboard("{Escape}")],
    ["Cancel", async () => userEvent.click(screen.getByRole("button", { name: "Cancel" }))],
    ["saving", async () => userEvent.keyboard("{Enter}")],
  ])("takes the focus into its first field, and gives it back to its action after %s", async (_, close) => {
    render(<Host save={async () => {}} />);
    await userEvent.click(action());
    expect(document.activeElement).toBe(screen.getByLabelText("Name"));
    await userEvent.keyboard("Northwind");
    expect(screen.getByLabelText("Name")).toHaveProperty("value", "Northwind");
    await close();
    expect(screen.queryByLabelText("Name")).toBeNull();
    expect(document.activeElement).toBe(action());
  });

  // Opened with the pointer, after which the engine would not mark a focus the page moves.
  it.each([
    ["Escape", async () => userEvent.keyboard("{Escape}"), true],
    ["Enter on Cancel", async () => userEvent.keyboard("{Tab}{Tab}{Enter}"), true],
    ["a press on Cancel", async () => userEvent.click(screen.getByRole("button", { name: "Cancel" })), false],
  ])("gives the focus back marked only when a key closed it: %s", async (_, close, marked) => {
    const focusMarked = watchFocusMarks();
    render(<Host save={async () => {}} />);
    await userEvent.click(action());
    await close();
    expect(document.activeElement).toBe(action());
    expect(focusMarked()).toBe(marked);
  });

  it("waits on Escape while its request runs", async () => {
    const save = deferred<void>();
    render(<Host save={() => save.promise} />);
    await userEvent.click(action());
    await userEvent.keyboard("{Enter}{Escape}");
    expect(screen.getByLabelText("Name")).toBeTruthy();
    await act(async () => save.resolve());
    expect(document.activeElement).toBe(action());
  });

  it("leaves the focus where the person put it meanwhile", async () => {
    const save = deferred<void>();
    render(<Host save={() => save.promise} />);
    await userEvent.click(action());
    await userEvent.keyboard("{Enter}");
    screen.getByRole("link", { name: "Help" }).focus();
    await act(async () => save.resolve());
    expect(document.activeElement).toBe(screen.getByRole("link", { name: "Help" }));
  });
});

describe("a prompt drawn again for the same opening", () => {
  // A row's prompt: the row leaves the list (a search) and comes back with the prompt still open.
  function Row({ opening, listed }: { opening: object | null; listed: boolean }) {
    return (
      <>
        <input aria-label="Search" />
        {listed && <button type="button">Actions</button>}
        {listed && opening && (
          <ConfirmDialog title="Pause monitoring" message="M" confirmLabel="Pause" pending={false} opening={opening} onConfirm={() => {}} onCancel={() => {}} />
        )}
      </>
    );
  }

  it("keeps the focus where the person is when drawn again, and gives it back when it closes", () => {
    const opening = {};
    const view = render(<Row opening={null} listed />);
    screen.getByRole("button", { name: "Actions" }).focus();
    view.rerender(<Row opening={opening} listed />);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Pause" }));

    // Typing a search hides the row and shows it again: the prompt must not take the field's focus.
    const search = screen.getByLabelText("Search");
    search.focus();
    view.rerender(<Row opening={opening} listed={false} />);
    view.rerender(<Row opening={opening} listed />);
    expect(document.activeElement).toBe(search);

    // The person goes on into the prompt and closes it: the focus does not fall to the page.
    screen.getByRole("button", { name: "Cancel" }).focus();
    view.rerender(<Row opening={null} listed />);
    expect(document.activeElement).toBe(search);
  });

  it("gives the focus back to its first opener while that one is still in the page", () => {
    const opening = {};
    const view = render(<Row opening={null} listed />);
    screen.getByRole("button", { name: "Actions" }).focus();
    view.rerender(<Row opening={opening} listed />);
    screen.getByLabelText("Search").focus();
    // Drawn again without its row leaving (another list shown around it).
    view.rerender(<Row opening={null} listed />);
    view.rerender(<Row opening={opening} listed />);
    screen.getByRole("button", { name: "Cancel" }).focus();
    view.rerender(<Row opening={null} listed />);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Actions" }));
  });
});
