import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { menuPosition } from "./menuPlacement";
import { OverflowMenu, type MenuItem } from "./OverflowMenu";
import { watchFocusMarks } from "../test/focusMarks";

describe("menuPosition", () => {
  const win = { width: 1000, height: 800 };
  it.each([
    ["under the button, right-aligned", { top: 100, bottom: 130, right: 600 }, { width: 220, height: 150 }, { left: 380, top: 134 }],
    ["a width of 0 counts as 200", { top: 100, bottom: 130, right: 600 }, { width: 0, height: 150 }, { left: 400, top: 134 }],
    ["kept 8 px from the right edge", { top: 100, bottom: 130, right: 1000 }, { width: 220, height: 150 }, { left: 772, top: 134 }],
    ["never left of 8", { top: 100, bottom: 130, right: 50 }, { width: 220, height: 150 }, { left: 8, top: 134 }],
    ["above the button near the bottom edge", { top: 700, bottom: 730, right: 600 }, { width: 220, height: 150 }, { left: 380, top: 546 }],
    ["never above 8", { top: 100, bottom: 130, right: 600 }, { width: 220, height: 700 }, { left: 380, top: 8 }],
  ])("%s", (_, button, panel, expected) => {
    expect(menuPosition(button, panel, win)).toEqual(expected);
  });
});

function items(run = vi.fn()): MenuItem[] {
  return [
    { id: "history", label: "Capture History", run: () => run("history") },
    { id: "resume", label: "Resume", disabled: true, hint: "Company is archived", run: () => run("resume") },
    { id: "archive", label: "Archive", run: () => run("archive") },
    { id: "replace", label: "Replace Page", run: () => run("replace") },
  ];
}

const menuButton = () => screen.getByRole("button", { name: "Actions for Pricing" });
const focused = () => document.activeElement?.textContent;
// A press with the pointer, and a key that presses a button, as the engine sends them.
const press = (element: HTMLElement) => {
  fireEvent.pointerDown(element);
  fireEvent.click(element);
};
const keyPress = (element: HTMLElement, key: string) => {
  fireEvent.keyDown(element, { key });
  fireEvent.click(element);
};

describe("OverflowMenu", () => {
  it("renders nothing without items", () => {
    const { container } = render(<OverflowMenu label="Actions for Pricing" items={[]} />);
    expect(container.innerHTML).toBe("");
  });

  it("opens on a press, focuses the first enabled item and moves over enabled items only, wrapping", () => {
    render(<OverflowMenu label="Actions for Pricing" items={items()} />);
    fireEvent.click(menuButton());
    expect(menuButton().getAttribute("aria-expanded")).toBe("true");
    const menu = screen.getByRole("menu", { name: "Actions for Pricing" });
    expect(focused()).toBe("Capture History");
    const keys: [string, string][] = [
      ["ArrowDown", "Archive"],
      ["ArrowDown", "Replace Page"],
      ["ArrowDown", "Capture History"],
      ["ArrowUp", "Replace Page"],
      ["Home", "Capture History"],
      ["End", "Replace Page"],
    ];
    for (const [key, expected] of keys) {
      fireEvent.keyDown(menu, { key });
      expect(focused()).toBe(expected);
    }
    expect(screen.getByRole("menuitem", { name: "Resume" }).getAttribute("title")).toBe("Company is archived");
  });

  // The engine marks a focus the page moves only after the keyboard moved one before: a menu opened
  // with the pointer would show no item chosen as the arrow keys move through it.
  it.each([
    ["a press", () => press(menuButton()), false],
    ["the arrow key on its button", () => fireEvent.keyDown(menuButton(), { key: "ArrowDown" }), true],
    ["Enter on its button", () => keyPress(menuButton(), "Enter"), true],
  ])("shows the focus mark wherever a key moves the focus, after an opening by %s", (_, open, markedAtOpening) => {
    const marked = watchFocusMarks();
    render(<OverflowMenu label="Actions for Pricing" items={items()} />);
    open();
    const shown: [string | null | undefined, boolean][] = [[focused(), marked()]];
    for (const key of ["ArrowDown", "End"]) {
      fireEvent.keyDown(screen.getByRole("menu"), { key });
      shown.push([focused(), marked()]);
    }
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(document.activeElement).toBe(menuButton());
    shown.push([menuButton().getAttribute("aria-label"), marked()]);
    expect(shown).toEqual([
      ["Capture History", markedAtOpening],
      ["Archive", true],
      ["Replace Page", true],
      ["Actions for Pricing", true],
    ]);
  });

  it("draws its panel at the end of the body, outside rows that contain their own layout", () => {
    render(
      <article className="monitor-row">
        <OverflowMenu label="Actions for Pricing" items={items()} />
      </article>,
    );
    fireEvent.click(menuButton());
    const menu = screen.getByRole("menu", { name: "Actions for Pricing" });
    expect(menu.parentElement).toBe(document.body);
    expect(screen.getByRole("article").contains(menu)).toBe(false);
    expect(menuButton().getAttribute("aria-controls")).toBe(menu.id);
  });

  it("moves the focus in only once the panel is placed and can take it", () => {
    const visibility: string[] = [];
    const focus = HTMLElement.prototype.focus;
    vi.spyOn(HTMLElement.prototype, "focus").mockImplementation(function (this: HTMLElement, options?: FocusOptions) {
      if (this.getAttribute("role") === "menuitem") visibility.push(this.parentElement?.style.visibility ?? "");
      focus.call(this, options);
    });
    render(<OverflowMenu label="Actions for Pricing" items={items()} />);
    fireEvent.click(menuButton());
    expect(focused()).toBe("Capture History");
    expect(visibility).toEqual([""]);
  });

  type Close = [string, (menu: HTMLElement) => void];
  const closings: Close[] = [
    ["Escape anywhere", () => fireEvent.keyDown(document.body, { key: "Escape" })],
    ["choosing an item", () => fireEvent.click(screen.getByRole("menuitem", { name: "Archive" }))],
    ["Shift+Tab in the panel", (menu) => fireEvent.keyDown(menu, { key: "Tab", shiftKey: true })],
    // Tab goes on from the button, not from the end of the body where the panel is drawn.
    ["Tab in the panel", (menu) => fireEvent.keyDown(menu, { key: "Tab" })],
    ["the menu button", () => fireEvent.click(menuButton())],
    ["a press on nothing that takes the focus", () => fireEvent.pointerDown(screen.getByText("outside"))],
  ];
  it.each(closings)("closes on %s with the focus back on its button", (_, act) => {
    render(
      <>
        <OverflowMenu label="Actions for Pricing" items={items()} />
        <p>outside</p>
      </>,
    );
    fireEvent.keyDown(menuButton(), { key: "ArrowDown" });
    const menu = screen.getByRole("menu");
    expect(focused()).toBe("Capture History");
    act(menu);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(menuButton().getAttribute("aria-expanded")).toBe("false");
    expect(document.activeElement).toBe(menuButton());
  });

  it("stays open for a press inside its panel, and a press outside leaves a focus put elsewhere", () => {
    render(
      <>
        <OverflowMenu label="Actions for Pricing" items={items()} />
        <input aria-label="elsewhere" />
      </>,
    );
    fireEvent.click(menuButton());
    fireEvent.pointerDown(screen.getByRole("menuitem", { name: "Resume" }));
    expect(screen.queryByRole("menu")).not.toBeNull();
    const field = screen.getByRole("textbox", { name: "elsewhere" });
    field.focus();
    fireEvent.pointerDown(field);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(field);
  });

  it("runs a chosen item after closing; a disabled item does nothing", () => {
    const run = vi.fn();
    render(<OverflowMenu label="Actions for Pricing" items={items(run)} />);
    fireEvent.click(menuButton());
    fireEvent.click(screen.getByRole("menuitem", { name: "Resume" }));
    expect(run).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("menuitem", { name: "Archive" }));
    expect(run).toHaveBeenCalledWith("archive");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("opens above its button near the window's bottom edge", () => {
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(150);
    vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockReturnValue(220);
    const innerHeight = window.innerHeight;
    render(<OverflowMenu label="Actions for Pricing" items={items()} />);
    vi.spyOn(menuButton(), "getBoundingClientRect").mockReturnValue({
      top: innerHeight - 40,
      bottom: innerHeight - 10,
      right: 600,
    } as DOMRect);
    act(() => fireEvent.click(menuButton()));
    const panel = screen.getByRole("menu");
    expect(panel.style.top).toBe(`${innerHeight - 40 - 150 - 4}px`);
    expect(panel.style.left).toBe("380px");
  });

  describe("following its button", () => {
    // Resize observers as the page sees them, so a test can say which box changed size.
    let observers: { callback: ResizeObserverCallback; boxes: Set<Element> }[] = [];
    beforeEach(() => {
      observers = [];
      vi.stubGlobal(
        "ResizeObserver",
        class {
          private readonly entry: { callback: ResizeObserverCallback; boxes: Set<Element> };
          constructor(callback: ResizeObserverCallback) {
            this.entry = { callback, boxes: new Set() };
            observers.push(this.entry);
          }
          observe(box: Element) {
            this.entry.boxes.add(box);
          }
          unobserve(box: Element) {
            this.entry.boxes.delete(box);
          }
          disconnect() {
            this.entry.boxes.clear();
          }
        },
      );
      vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(150);
      vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockReturnValue(220);
    });
    afterEach(() => vi.unstubAllGlobals());

    const resized = (box: Element) => {
      for (const { callback, boxes } of observers) {
        if (boxes.has(box)) callback([{ target: box } as ResizeObserverEntry], {} as ResizeObserver);
      }
    };
    const observed = () => observers.flatMap(({ boxes }) => [...boxes]);

    function openInPane() {
      render(
        <div className="workspace" data-testid="pane">
          <ul data-testid="list">
            <li>Row above</li>
            <li>
              <OverflowMenu label="Actions for Pricing" items={items()} />
            </li>
          </ul>
        </div>,
      );
      const rect = vi.spyOn(menuButton(), "getBoundingClientRect").mockReturnValue({ top: 100, bottom: 130, right: 600 } as DOMRect);
      act(() => fireEvent.click(menuButton()));
      expect(screen.getByRole("menu").style.top).toBe("134px");
      return rect;
    }

    const moves: [string, () => void][] = [
      // No scroll and no resize of the window: the list around the button grew.
      ["the rows above it grow", () => resized(screen.getByTestId("list"))],
      ["a pane around it scrolls", () => fireEvent.scroll(screen.getByTestId("pane"))],
      ["the window scrolls", () => fireEvent.scroll(window)],
      ["the window is resized", () => fireEvent(window, new Event("resize"))],
    ];
    it.each(moves)("moves with its button when %s, and stops once closed", (_, move) => {
      const rect = openInPane();
      // The button is now near the bottom edge, so the panel goes above it.
      rect.mockReturnValue({ top: window.innerHeight - 40, bottom: window.innerHeight - 10, right: 600 } as DOMRect);
      act(move);
      expect(screen.getByRole("menu").style.top).toBe(`${window.innerHeight - 40 - 150 - 4}px`);

      fireEvent.keyDown(screen.getByRole("menu"), { key: "Escape" });
      expect(screen.queryByRole("menu")).toBeNull();
      const measured = rect.mock.calls.length;
      act(move);
      expect(rect.mock.calls.length).toBe(measured);
      expect(observed()).toEqual([]);
    });

    it("watches its button, every box around it and its own panel", () => {
      openInPane();
      const boxes = observed();
      for (const box of [menuButton(), screen.getByTestId("list"), screen.getByTestId("pane"), document.body, document.documentElement, screen.getByRole("menu")]) {
        expect(boxes).toContain(box);
      }
    });

    it("measures nothing while nothing moves", async () => {
      const rect = openInPane();
      const measured = rect.mock.calls.length;
      await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
      expect(rect.mock.calls.length).toBe(measured);
    });
  });

  it("closes when its items become empty, and stays closed when they come back", () => {
    const { rerender } = render(<OverflowMenu label="Actions for Pricing" items={items()} />);
    fireEvent.click(menuButton());
    expect(screen.getByRole("menu")).not.toBeNull();
    rerender(<OverflowMenu label="Actions for Pricing" items={[]} />);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.queryByRole("button")).toBeNull();
    rerender(<OverflowMenu label="Actions for Pricing" items={items()} />);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(menuButton().getAttribute("aria-expanded")).toBe("false");
  });
});
