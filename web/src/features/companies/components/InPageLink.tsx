import type { ReactNode } from "react";
import { plainClick } from "../../monitoring/components/links";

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
