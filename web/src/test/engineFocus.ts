/**
 * Lets the focus of a control that becomes disabled fall to the page, with blur and focusout and
 * nothing to take it, as the real engine does; this test engine keeps it on the disabled control,
 * and will not blur a disabled one. Answers the stop.
 */
export function dropFocusOfDisabledControls(): () => void {
  const observer = new MutationObserver(() => {
    const active = document.activeElement;
    if (!(active instanceof HTMLElement) || !active.hasAttribute("disabled")) return;
    // Enabled for the blur alone: the page sees the events come from a disabled control.
    active.removeAttribute("disabled");
    window.addEventListener("focusout", () => active.setAttribute("disabled", ""), { capture: true, once: true });
    active.blur();
  });
  observer.observe(document.body, { subtree: true, attributes: true, attributeFilter: ["disabled"] });
  return () => observer.disconnect();
}
