import { useEffect, useRef } from "react";

/** Rows are added a chunk at a time as the list is scrolled; without a way to tell, all at once. */
export const canGrowRows = () => typeof IntersectionObserver === "function";

function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return null;
}

/**
 * Sits after the rendered rows and asks for more once it comes near the view. The host keys it
 * on the number of rows shown, so a new one looks again after every growth.
 */
export function RowSentinel({ onNear }: { onNear: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const onNearRef = useRef(onNear);
  onNearRef.current = onNear;
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) {
          observer.disconnect();
          onNearRef.current();
        }
      },
      { root: scrollParent(element), rootMargin: "800px 0px" },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return <div ref={ref} className="monitor-more" aria-hidden="true" />;
}
