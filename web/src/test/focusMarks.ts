import { vi } from "vitest";

/**
 * Watches the page's focus() calls: answers whether the element that has the focus now was given
 * it with the focus mark asked for. This engine draws no mark of its own to read back.
 */
export function watchFocusMarks(): () => boolean {
  const marked = new WeakMap<Element, boolean>();
  const focus = HTMLElement.prototype.focus;
  vi.spyOn(HTMLElement.prototype, "focus").mockImplementation(function (this: HTMLElement, options?: FocusOptions) {
    marked.set(this, options?.focusVisible === true);
    focus.call(this, options);
  });
  return () => {
    const active = document.activeElement;
    return active !== null && marked.get(active) === true;
  };
}
