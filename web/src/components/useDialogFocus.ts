import { useEffect, useRef, type KeyboardEvent, type RefObject } from "react";
import { bringIntoView } from "./bringIntoView";
import { moveFocus } from "./moveFocus";

const FOCUSABLE = 'button, input, select, textarea, a[href], [tabindex]:not([tabindex="-1"])';

/** The controls of `root` that take the focus from the keyboard, in document order. */
export function focusableWithin(root: HTMLElement | null): HTMLElement[] {
  if (!root) return [];
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => !(element as HTMLButtonElement).disabled && element.getAttribute("aria-hidden") !== "true",
  );
}

// What had the focus when each opening was first drawn. A prompt drawn again later (its row
// listed again after a search or a change of list) must not take the focus from the field or
// button the person is using, yet still gives it back when it closes.
const openers = new WeakMap<object, Element | null>();

export interface DialogFocusOptions {
  /**
   * The opening this prompt shows, when the prompt can go away and come back while still open;
   * null while a form that stays in the page (an editor at rest) is not opened by anyone: it then
   * neither takes the focus nor gives it back.
   */
  opening?: object | null;
  /**
   * Where the focus goes back when what opened the prompt has left the page: the button that comes
   * back as the prompt closes (an action hidden while its form is open), or the one that took its place.
   */
  returnTo?: RefObject<HTMLElement | null>;
}

function takesFocus(element: Element | null | undefined): element is HTMLElement {
  return element instanceof HTMLElement && element !== document.body && element.isConnected;
}

/**
 * A prompt or a form that opens in the page's flow at a person's choice: when it opens it is
 * brought into view and the focus moves to its first enabled control, Escape calls `onEscape`
 * (when given), and when it goes away the focus returns to what opened it, unless the person has
 * already put the focus somewhere else. While a control of it disables itself for the request it
 * sent, the box itself holds the focus (its root takes it from script: tabIndex -1).
 */
export function useDialogFocus<T extends HTMLElement>(onEscape: (() => void) | null, options: DialogFocusOptions = {}) {
  const { opening, returnTo } = options;
  const ref = useRef<T>(null);

  useEffect(() => {
    if (opening === null) return;
    const root = ref.current;
    const remembered = opening === undefined ? undefined : openers.get(opening);
    const firstDrawing = opening === undefined || !openers.has(opening);
    const opener = takesFocus(remembered) ? remembered : document.activeElement;
    if (firstDrawing) {
      if (opening !== undefined) openers.set(opening, opener);
      if (root) bringIntoView(root);
      const first = focusableWithin(root)[0];
      if (first) moveFocus(first, { preventScroll: true });
    }
    return () => {
      const active = document.activeElement;
      const lost = !takesFocus(active) || (root?.contains(active) ?? false);
      if (!lost) return;
      const target = takesFocus(opener) ? opener : returnTo?.current;
      if (takesFocus(target)) moveFocus(target);
    };
  }, [opening, returnTo]);

  // The engine lets the focus of a control that becomes disabled fall to the page. Held in the box,
  // it stays where the person works, and a prompt taken away with its row still hands it on.
  useEffect(() => {
    const root = ref.current;
    if (!root) return;
    const hold = (event: FocusEvent) => {
      const from = event.target;
      if (event.relatedTarget !== null || !(from instanceof Element) || !from.isConnected || !from.matches(":disabled")) return;
      root.focus({ preventScroll: true, focusVisible: false });
    };
    root.addEventListener("focusout", hold);
    return () => root.removeEventListener("focusout", hold);
  }, []);

  const onKeyDown = (event: KeyboardEvent<T>) => {
    if (event.key !== "Escape" || onEscape === null) return;
    event.preventDefault();
    onEscape();
  };

  return { ref, onKeyDown };
}
