import { useCallback } from "react";
import { moveFocus } from "./moveFocus";
import { focusableWithin } from "./useDialogFocus";

/**
 * Keeps the keyboard in a list whose rows can leave it (a page paused or archived out of the
 * shown list): when the row that holds the focus is taken away, the focus goes to the first
 * control of the row that took its place, or of the last row, instead of falling to the page.
 * Only a removal that takes the focus hands it on: once the focus has left the row, to the page
 * or anywhere else, a later removal (a poll's) moves nothing.
 * Answers the ref for the element whose children are the rows.
 */
export function useFocusKeptInRows<T extends HTMLElement>(rowSelector: string) {
  return useCallback(
    (list: T | null) => {
      if (!list) return;
      let focused: { row: Element; index: number } | null = null;
      const rows = () => [...list.children].filter((child) => child.matches(rowSelector));

      // The row a focused element belongs to: the row holding it, or for what is drawn under a row
      // (its prompt or panel, a sibling in the list) the row above it.
      const rowOf = (target: EventTarget | null): Element | null => {
        let child = target instanceof Node ? target : null;
        while (child !== null && child.parentNode !== list) child = child.parentNode;
        let row = child instanceof Element ? child : null;
        while (row !== null && !row.matches(rowSelector)) row = row.previousElementSibling;
        return row;
      };
      const onFocusIn = (event: FocusEvent) => {
        const row = rowOf(event.target);
        focused = row === null ? null : { row, index: rows().indexOf(row) };
      };
      const onFocusOut = (event: FocusEvent) => {
        if (event.relatedTarget instanceof Node) {
          if (!list.contains(event.relatedTarget)) focused = null;
          return;
        }
        // Nothing took the focus: a control disabled itself or the person pressed the page, and the
        // row no longer holds it; unless the row is gone by the next microtask (an engine that
        // announces a removal so) or a prompt of the list took the focus back meanwhile.
        const left = focused;
        queueMicrotask(() => {
          if (focused === left && left?.row.isConnected && !list.contains(document.activeElement)) focused = null;
        });
      };
      const observer = new MutationObserver(() => {
        if (focused === null || focused.row.isConnected) return;
        const active = document.activeElement;
        if (active !== null && active !== document.body && active.isConnected) return;
        const left = rows();
        const next = left[Math.min(focused.index, left.length - 1)];
        focused = null;
        const first = next instanceof HTMLElement ? focusableWithin(next)[0] : undefined;
        if (first) moveFocus(first);
      });

      list.addEventListener("focusin", onFocusIn);
      list.addEventListener("focusout", onFocusOut);
      observer.observe(list, { childList: true });
      return () => {
        list.removeEventListener("focusin", onFocusIn);
        list.removeEventListener("focusout", onFocusOut);
        observer.disconnect();
      };
    },
    [rowSelector],
  );
}
