import type { ReactNode } from "react";
import { plainClick } from "../../../components/InPageLink";
import { formatDateTime } from "../../../lib/format";
import { changePath } from "../../../lib/inPageRoutes";

/** A date in the medium date and short time style, in a time element carrying the record's text. */
export function DateTime({ value }: { value: string }) {
  return <time dateTime={value}>{formatDateTime(value)}</time>;
}

/** "View change": a link to the change that the host opens itself on a plain click. */
export function ChangeLink({
  changeId,
  onOpenChange,
  className,
  children = "View change",
}: {
  changeId: string;
  onOpenChange?: (changeId: string) => void;
  className?: string;
  children?: ReactNode;
}) {
  return (
    <a
      className={className}
      href={changePath(encodeURIComponent(changeId))}
      onClick={(event) => {
        if (!onOpenChange || !plainClick(event)) return;
        event.preventDefault();
        onOpenChange(changeId);
      }}
    >
      {children}
    </a>
  );
}

/** A page's own address as a link out of the app; anything but a web address stays plain text. */
export function PageLink({ url }: { url: string }) {
  let web = false;
  try {
    const parsed = new URL(url);
    web = parsed.protocol === "https:" || parsed.protocol === "http:";
  } catch {
    web = false;
  }
  return web ? (
    <a className="monitor-url" href={url} rel="noreferrer">
      {url}
    </a>
  ) : (
    <span className="monitor-url">{url}</span>
  );
}
