import { useEffect, useRef } from "react";

/**
 * How far to scroll a view spanning `viewTop`..`viewBottom` so that a box spanning `top`..`bottom`
 * shows: the least that shows the whole box where it fits, else the least that puts its top at
 * the view's top. A box that already fills the view is left where it is.
 */
export function leastScroll(top: number, bottom: number, viewTop: number, viewBottom: number): number {
  if (top < viewTop && bottom > viewBottom) return 0;
  if (top < viewTop) return top - viewTop;
  if (bottom > viewBottom) return bottom - top <= viewBottom - viewTop ? bottom - viewBottom : top - viewTop;
  return 0;
}

const SCROLLING = new Set(["auto", "scroll", "overlay"]);

function scrollingAncestors(element: HTMLElement): HTMLElement[] {
  const boxes: HTMLElement[] = [];
  for (let node = element.parentElement; node && node !== document.body && node !== document.documentElement; node = node.parentElement) {
    if (SCROLLING.has(getComputedStyle(node).overflowY) && node.scrollHeight > node.clientHeight) boxes.push(node);
  }
  return boxes;
}

// A narrow window scrolls the document; a wide one keeps it still with hidden overflow, and a
// script must not move what a person cannot.
function documentScrolls(): boolean {
  const root = document.scrollingElement ?? document.documentElement;
  const hidden = (element: Element) => getComputedStyle(element).overflowY === "hidden";
  return !hidden(document.body) && !hidden(document.documentElement) && root.scrollHeight > window.innerHeight;
}

/** Scrolls the boxes around `element`, innermost first, the least that shows it (see `leastScroll`); sideways never. */
export function bringIntoView(element: HTMLElement): void {
  for (const box of scrollingAncestors(element)) {
    const frame = box.getBoundingClientRect();
    const viewTop = Math.max(frame.top + box.clientTop, 0);
    const viewBottom = Math.min(frame.top + box.clientTop + box.clientHeight, window.innerHeight);
    const rect = element.getBoundingClientRect();
    const delta = leastScroll(rect.top, rect.bottom, viewTop, viewBottom);
    if (delta !== 0) box.scrollTop += delta;
  }
  if (!documentScrolls()) return;
  const rect = element.getBoundingClientRect();
  const delta = leastScroll(rect.top, rect.bottom, 0, window.innerHeight);
  if (delta !== 0) window.scrollBy(0, delta);
}

/**
 * Remembers the openings already drawn: a prompt or panel drawn again for the same opening (its
 * row listed again after a search or a change of list) was not opened by the person this time.
 * An opening given as undefined is new at every drawing.
 */
export function openingMemory() {
  const drawn = new WeakSet<object>();
  return (opening: object | undefined): boolean => {
    if (opening === undefined) return true;
    if (drawn.has(opening)) return false;
    drawn.add(opening);
    return true;
  };
}

const panelsShown = openingMemory();

// A panel's first answer lands soon after it opens and is part of what the person asked to see;
// this is shorter than the screens' poll interval, so what a poll adds later never moves the page.
export const FOLLOW_FIRST_CONTENT_MS = 3000;
// Once the person does anything, the page is theirs again.
const PERSON_ACTS = ["pointerdown", "keydown", "wheel", "touchstart"] as const;

/**
 * A panel opened by a person's choice is brought into view when it is first drawn, and again as
 * its first content makes it grow, until the person acts; drawn again for the same opening, or
 * grown by a poll, it stays where the page has it.
 */
export function useBroughtIntoView<T extends HTMLElement>(opening?: object) {
  const ref = useRef<T>(null);
  useEffect(() => {
    const element = ref.current;
    if (!panelsShown(opening) || !element) return;
    bringIntoView(element);
    let height = element.getBoundingClientRect().height;
    const observer =
      typeof ResizeObserver === "function"
        ? new ResizeObserver(() => {
            const grown = element.getBoundingClientRect().height;
            if (grown > height) bringIntoView(element);
            height = grown;
          })
        : null;
    observer?.observe(element);
    const stop = () => {
      observer?.disconnect();
      clearTimeout(timer);
      for (const type of PERSON_ACTS) document.removeEventListener(type, stop, true);
    };
    const timer = setTimeout(stop, FOLLOW_FIRST_CONTENT_MS);
    for (const type of PERSON_ACTS) document.addEventListener(type, stop, true);
    return stop;
  }, [opening]);
  return ref;
}
