import type { MouseEvent, ReactNode } from "react";

/** A click with the primary button and no modifier key: the page follows it itself. */
export const plainClick = (event: MouseEvent) =>
  event.button === 0 && !event.metaKey && !event.ctrlKey && !event.shiftKey && !event.altKey && !event.defaultPrevented;

/** A real link to an in-page path; a plain click goes through `onOpen`, any other is left to the page's link handling. */
export function InPageLink({ href, onOpen, className, children, ...rest }: {
  href: string;
  onOpen: () => void;
  className?: string;
  children: ReactNode;
  "aria-label"?: string;
}) {
  return (
    <a
      href={href}
      className={className}
      aria-label={rest["aria-label"]}
      onClick={(event) => {
        if (!plainClick(event)) return;
        event.preventDefault();
        onOpen();
      }}
    >
      {children}
    </a>
  );
}
