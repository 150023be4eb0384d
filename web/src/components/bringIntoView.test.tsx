import { render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";
import { bringIntoView, FOLLOW_FIRST_CONTENT_MS, leastScroll, useBroughtIntoView } from "./bringIntoView";

describe("leastScroll", () => {
  // A view from 100 to 500 (400 high).
  it.each([
    ["already whole in view", 200, 300, 0],
    ["below the bottom edge and fitting: its bottom comes to the bottom edge", 560, 700, 200],
    ["across the bottom edge and fitting", 450, 600, 100],
    ["above the top edge and fitting: its top comes to the top edge", 20, 80, -80],
    ["below and taller than the view: its top comes to the top edge", 600, 1200, 500],
    ["starting in view and taller than it: its top comes to the top edge", 300, 900, 200],
    ["filling the view past both edges", 50, 900, 0],
  ])("%s", (_, top, bottom, expected) => {
    expect(leastScroll(top, bottom, 100, 500)).toBe(expected);
  });
});

/**
 * A scrolling pane 0..500 px of the window, 2000 px of content, holding whatever is rendered;
 * every other element lies at `at` in the content, moved up by the pane's scroll.
 */
function paneWorld(at: { top: number; bottom: number }) {
  const pane = document.createElement("div");
  pane.style.overflowY = "auto";
  Object.defineProperty(pane, "scrollHeight", { value: 2000 });
  Object.defineProperty(pane, "clientHeight", { value: 500 });
  document.body.appendChild(pane);
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const box = this === pane ? { top: 0, bottom: 500 } : { top: at.top - pane.scrollTop, bottom: at.bottom - pane.scrollTop };
    return { ...box, left: 0, right: 300, x: 0, y: box.top, width: 300, height: box.bottom - box.top, toJSON: () => ({}) } as DOMRect;
  });
  return pane;
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

describe("bringIntoView", () => {
  it("scrolls the pane around the element by the least, and never the document of a still page", () => {
    const pane = paneWorld({ top: 900, bottom: 1000 });
    const element = pane.appendChild(document.createElement("div"));
    document.body.style.overflow = "hidden";
    const scrollBy = vi.spyOn(window, "scrollBy").mockImplementation(() => {});
    bringIntoView(element);
    expect(pane.scrollTop).toBe(500);
    expect(scrollBy).not.toHaveBeenCalled();
    document.body.style.overflow = "";
  });
});

describe("useBroughtIntoView", () => {
  function Panel({ opening }: { opening?: object }) {
    const ref = useBroughtIntoView<HTMLDivElement>(opening);
    return <div ref={ref}>Capture History</div>;
  }
  function Row({ opening, listed, poll }: { opening?: object; listed: boolean; poll: number }) {
    return listed ? (
      <div data-poll={poll}>
        <Panel opening={opening} />
      </div>
    ) : null;
  }

  it("brings a panel into view when the person opens it, not when a poll draws it again or its row is listed again", () => {
    const pane = paneWorld({ top: 900, bottom: 1000 });
    const opening = {};
    const view = render(<Row opening={opening} listed poll={0} />, { container: pane });
    expect(pane.scrollTop).toBe(500);

    pane.scrollTop = 0;
    view.rerender(<Row opening={opening} listed poll={1} />);
    view.rerender(<Row opening={opening} listed={false} poll={1} />);
    view.rerender(<Row opening={opening} listed poll={2} />);
    expect(pane.scrollTop).toBe(0);

    view.rerender(<Row opening={{}} listed poll={2} />);
    expect(pane.scrollTop).toBe(500);
  });


  // The panel's first answer makes it grow: followed until the person acts or the poll could come.
  it.each<[string, () => void, number]>([
    ["grows with its first content", () => {}, 700],
    ["grows after the person pressed somewhere", () => document.dispatchEvent(new Event("pointerdown")), 500],
    ["grows after the person pressed a key", () => document.dispatchEvent(new KeyboardEvent("keydown", { key: "j" })), 500],
    ["grows only when a poll could have come", () => vi.advanceTimersByTime(FOLLOW_FIRST_CONTENT_MS), 500],
  ])("a panel that %s is scrolled to %s", (_, meanwhile, expected) => {
    vi.useFakeTimers();
    let resized = () => {};
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(callback: () => void) {
          resized = callback;
        }
        observe() {}
        disconnect() {
          resized = () => {};
        }
      },
    );
    const at = { top: 900, bottom: 1000 };
    const pane = paneWorld(at);
    render(<Row opening={{}} listed poll={0} />, { container: pane });
    expect(pane.scrollTop).toBe(500);
    meanwhile();
    at.bottom = 1200;
    resized();
    expect(pane.scrollTop).toBe(expected);
  });
});

it("brings a prompt into view as the person opens it, and not when its row draws it again", () => {
  const pane = paneWorld({ top: 900, bottom: 1000 });
  const opening = {};
  const prompt = (shown: boolean) =>
    shown ? <ConfirmDialog title="Replace page" message="M" confirmLabel="Replace Page" pending={false} opening={opening} onConfirm={() => {}} onCancel={() => {}} /> : null;
  const view = render(prompt(true), { container: pane });
  expect(pane.scrollTop).toBe(500);
  pane.scrollTop = 0;
  view.rerender(prompt(false));
  view.rerender(prompt(true));
  expect(pane.scrollTop).toBe(0);
});
