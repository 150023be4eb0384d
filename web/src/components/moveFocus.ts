// Whether the person's latest input was a key. The engine marks a focus that the page moves only
// when it guesses the keyboard is in use, and it guesses wrong after a pointer opened what the keys
// then move through: a person who pressed a key must see where it put them.
let latestInputWasKey = false;

if (typeof window !== "undefined") {
  // Captured on the window, so the input is known before any handler of the page answers it.
  window.addEventListener("keydown", () => (latestInputWasKey = true), { capture: true });
  window.addEventListener("pointerdown", () => (latestInputWasKey = false), { capture: true });
}

/**
 * Moves the focus for the page, in answer to what the person did: after a key it shows the focus
 * mark; after a pointer the engine's own rule stands.
 */
export function moveFocus(element: HTMLElement, options: FocusOptions = {}): void {
  element.focus(latestInputWasKey ? { ...options, focusVisible: true } : options);
}
