import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { menuPosition, type MenuPosition } from "./menuPlacement";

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

/** The "⋯" button of a row and its pop-up menu of actions. */
export function OverflowMenu({ label, items }: OverflowMenuProps) {
  const [open, setOpen] = useState(false);
  const [position, setPosition] = useState<MenuPosition | null>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const menuId = useId();
  const disabledKey = items.map((item) => `${item.id}:${item.disabled ? 1 : 0}`).join(",");

  const place = useCallback(() => {
    const button = buttonRef.current;
    const panel = panelRef.current;
    if (!button || !panel) return;
    const next = menuPosition(
      button.getBoundingClientRect(),
      { width: panel.offsetWidth, height: panel.offsetHeight },
      { width: window.innerWidth, height: window.innerHeight },
    );
    setPosition((current) => (current && current.left === next.left && current.top === next.top ? current : next));
  }, []);

  const close = useCallback((refocus: boolean) => {
    setOpen(false);
    setPosition(null);
    if (refocus) buttonRef.current?.focus();
  }, []);

  useLayoutEffect(() => {
    if (open) place();
  }, [open, place, disabledKey]);

  // Focus lands on the first enabled item when the menu opens.
  useEffect(() => {
    if (!open) return;
    const buttons = menuButtons(panelRef.current);
    (buttons.find((button) => !button.disabled) ?? buttons[0])?.focus();
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === "Escape") close(true);
    };
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (target && (panelRef.current?.contains(target) || buttonRef.current?.contains(target))) return;
      close(false);
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onPointer);
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onPointer);
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
    };
  }, [open, close, place]);

  if (items.length === 0) return null;

  const onButtonKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setOpen(true);
    }
  };

  const onPanelKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Tab") {
      close(false);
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
    target.focus();
  };

  const choose = (item: MenuItem) => {
    if (item.disabled) return;
    close(false);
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
        onClick={() => (open ? close(false) : setOpen(true))}
        onKeyDown={onButtonKey}
      >
        <span aria-hidden="true">⋯</span>
      </button>
      {open && (
        <div
          ref={panelRef}
          id={menuId}
          className="overflow-menu-panel"
          role="menu"
          aria-label={label}
          style={{ position: "fixed", left: position?.left ?? 0, top: position?.top ?? 0, visibility: position ? undefined : "hidden" }}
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
        </div>
      )}
    </div>
  );
}

function menuButtons(panel: HTMLElement | null): HTMLButtonElement[] {
  return panel ? [...panel.querySelectorAll<HTMLButtonElement>('[role="menuitem"]')] : [];
}
