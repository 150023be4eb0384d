import { useEffect, useRef, type RefObject } from "react";

export type DismissReason = "escape" | "outside";

/**
 * While `open`, a press outside every one of `inside` or the Escape key anywhere calls `onDismiss`.
 * A pop-up drawn elsewhere in the document (a portal) lists its own element beside its button.
 */
export function useDismiss(open: boolean, inside: readonly RefObject<HTMLElement | null>[], onDismiss: (reason: DismissReason) => void): void {
  const dismissRef = useRef(onDismiss);
  dismissRef.current = onDismiss;
  const insideRef = useRef(inside);
  insideRef.current = inside;

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") dismissRef.current("escape");
    };
    const onPointer = (event: PointerEvent) => {
      const target = event.target;
      if (!(target instanceof Node)) return;
      if (insideRef.current.some((ref) => ref.current?.contains(target))) return;
      dismissRef.current("outside");
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onPointer);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onPointer);
    };
  }, [open]);
}
