import { useEffect, useRef, type KeyboardEvent } from "react";

const FOCUSABLE = 'button, input, select, textarea, a[href], [tabindex]:not([tabindex="-1"])';

/** The controls of `root` that take the focus from the keyboard, in document order. */
export function focusableWithin(root: HTMLElement | null): HTMLElement[] {
  if (!root) return [];
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => !(element as HTMLButtonElement).disabled && element.getAttribute("aria-hidden") !== "true",
  );
}

// Openings that have had the focus once: a prompt drawn again later (its row listed again after a
// search or a change of list) must not take the focus from the field or button the person is using.
const focusedOpenings = new WeakSet<object>();

export interface DialogFocusOptions {
  enabled?: boolean;
  /** The opening this prompt shows, when the prompt can go away and come back while still open. */
  opening?: object;
}

/**
 * A prompt in the page's flow: when it opens the focus moves to its first enabled control,
 * Escape calls `onEscape` (when given), and when it goes away the focus returns to what had it
 * before, unless the person has already put the focus somewhere else.
 */
export function useDialogFocus<T extends HTMLElement>(onEscape: (() => void) | null, options: DialogFocusOptions = {}) {
  const { enabled = true, opening } = options;
  const ref = useRef<T>(null);

  useEffect(() => {
    if (!enabled) return;
    if (opening !== undefined) {
      if (focusedOpenings.has(opening)) return;
      focusedOpenings.add(opening);
    }
    const root = ref.current;
    const opener = document.activeElement;
    focusableWithin(root)[0]?.focus();
    return () => {
      const active = document.activeElement;
      const lost = active === null || active === document.body || (root?.contains(active) ?? false);
      if (lost && opener instanceof HTMLElement && opener !== document.body && opener.isConnected) opener.focus();
    };
  }, [enabled, opening]);

  const onKeyDown = (event: KeyboardEvent<T>) => {
    if (!enabled || event.key !== "Escape" || onEscape === null) return;
    event.preventDefault();
    onEscape();
  };

  return { ref, onKeyDown };
}
