import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { menuPosition } from "./menuPlacement";
import { moveFocus } from "./moveFocus";
import { useDismiss } from "./useDismiss";

export interface MenuItem {
  id: string;
  label: string;
  disabled?: boolean;
  hint?: string;
  run: () => void;
}

export interface OverflowMenuProps {
  label: string;
  items: readonly MenuItem[];
}

/**
 * The "⋯" button of a row and its pop-up menu of actions. The panel is drawn at the end of the
 * body: rows and panels that contain their layout (for speed or for container queries) would
 * otherwise become the box a fixed panel is placed in, and draw it shifted and clipped.
 */
export function OverflowMenu({ label, items }: OverflowMenuProps) {
  const [open, setOpen] = useState(false);
  // Hidden until the first placement; the place itself is written straight to the panel's style.
  const [placed, setPlaced] = useState(false);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  // The focus moves into the panel once per opening, when it is placed and can take it.
  const focusPending = useRef(false);
  const menuId = useId();

  // Written to the style in the frame that measured, not through a render: a render can land a frame
  // or more later, and the panel would trail its button, or stay behind off the window's edge.
  const place = useCallback(() => {
    const button = buttonRef.current;
    const panel = panelRef.current;
    if (!button || !panel) return;
    const { left, top } = menuPosition(
      button.getBoundingClientRect(),
      { width: panel.offsetWidth, height: panel.offsetHeight },
      { width: window.innerWidth, height: window.innerHeight },
    );
    panel.style.left = `${left}px`;
    panel.style.top = `${top}px`;
    setPlaced(true);
  }, []);

  const show = () => {
    focusPending.current = true;
    setOpen(true);
  };

  const close = useCallback((refocus: boolean) => {
    setOpen(false);
    setPlaced(false);
    if (refocus && buttonRef.current) moveFocus(buttonRef.current);
  }, []);

  // A menu left with nothing to offer closes, and stays closed when items come back.
  const shown = open && items.length > 0;
  useLayoutEffect(() => {
    if (open && items.length === 0) {
      focusPending.current = false;
      close(false);
    }
  }, [open, items.length, close]);

  useLayoutEffect(() => {
    if (shown) place();
  }, [shown, place]);

  // A hidden panel cannot take the focus, so it waits for the first placement.
  useEffect(() => {
    if (!shown || !placed || !focusPending.current) return;
    focusPending.current = false;
    const buttons = menuButtons(panelRef.current);
    const first = buttons.find((button) => !button.disabled) ?? buttons[0];
    if (first) moveFocus(first);
  }, [shown, placed]);

  // The panel follows its button only when something moves it: a scroll of any pane, a resize of
  // the window, or a change of size of the button or of any box around it (rows above it growing
  // or going away resize the list that holds them). Resize observations and scroll events come
  // after layout and before the frame is painted, so the panel never shows away from its button.
  useEffect(() => {
    const button = buttonRef.current;
    const panel = panelRef.current;
    if (!shown || !button || !panel) return;
    const observer = new ResizeObserver(place);
    for (let box: Element | null = button; box; box = box.parentElement) observer.observe(box);
    observer.observe(panel);
    window.addEventListener("scroll", place, { capture: true, passive: true });
    window.addEventListener("resize", place);
    return () => {
      observer.disconnect();
      window.removeEventListener("scroll", place, { capture: true });
      window.removeEventListener("resize", place);
    };
  }, [shown, place]);

  // A press on nothing that takes the focus would otherwise drop it on the body with the panel.
  useDismiss(shown, [buttonRef, panelRef], (reason) =>
    close(reason === "escape" || (panelRef.current?.contains(document.activeElement) ?? false)),
  );

  if (items.length === 0) return null;

  const onButtonKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      show();
    }
  };

  const onPanelKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Tab") {
      // The panel sits at the end of the body: Tab moves on from the button, Shift+Tab returns to it.
      if (event.shiftKey) event.preventDefault();
      close(true);
      return;
    }
    const enabled = menuButtons(panelRef.current).filter((button) => !button.disabled);
    if (enabled.length === 0) return;
    const index = enabled.indexOf(document.activeElement as HTMLButtonElement);
    const target =
      event.key === "ArrowDown"
        ? enabled[(index + 1) % enabled.length]
        : event.key === "ArrowUp"
          ? enabled[(index - 1 + enabled.length) % enabled.length]
          : event.key === "Home"
            ? enabled[0]
            : event.key === "End"
              ? enabled[enabled.length - 1]
              : null;
    if (!target) return;
    event.preventDefault();
    // The arrow keys choose the item Enter runs: it shows chosen even when the menu was opened with
    // the pointer.
    moveFocus(target);
  };

  const choose = (item: MenuItem) => {
    if (item.disabled) return;
    close(true);
    item.run();
  };

  return (
    <div className="overflow-menu">
      <button
        ref={buttonRef}
        type="button"
        className="quiet-button overflow-menu-button"
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => (open ? close(true) : show())}
        onKeyDown={onButtonKey}
      >
        <span aria-hidden="true">⋯</span>
      </button>
      {shown &&
        createPortal(
          <div
            ref={panelRef}
            id={menuId}
            className="overflow-menu-panel"
            role="menu"
            aria-label={label}
            style={{ position: "fixed", visibility: placed ? undefined : "hidden" }}
            onKeyDown={onPanelKey}
          >
            {items.map((item) => (
              <button
                key={item.id}
                type="button"
                role="menuitem"
                className="overflow-menu-item"
                disabled={item.disabled}
                title={item.hint}
                onClick={() => choose(item)}
              >
                {item.label}
              </button>
            ))}
          </div>,
          document.body,
        )}
    </div>
  );
}

function menuButtons(panel: HTMLElement | null): HTMLButtonElement[] {
  return panel ? [...panel.querySelectorAll<HTMLButtonElement>('[role="menuitem"]')] : [];
}
