// How the page treats links; part of start-up. Saving a download, which only screens do, is in
// saveDownload.ts.
import { invoke } from "./shell";
import { sameOrigin } from "./inPageRoutes";

export type LinkClass = { kind: "ignore" } | { kind: "app"; path: string } | { kind: "external"; url: string };

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost", "0.0.0.0", "::1", "[::1]"]);

/** Decides where a link leads: into the page, out to the browser, or left to the web view. */
export function classifyLink(href: string, documentHref: string): LinkClass {
  let url: URL;
  let documentUrl: URL;
  try {
    url = new URL(href, documentHref);
    documentUrl = new URL(documentHref);
  } catch {
    return { kind: "ignore" };
  }
  if (url.username !== "" || url.password !== "") return { kind: "ignore" };
  if (sameOrigin(url, documentUrl)) {
    if (url.pathname === documentUrl.pathname && url.search === documentUrl.search) return { kind: "ignore" };
    return { kind: "app", path: url.pathname + url.search };
  }
  const web = url.protocol === "http:" || url.protocol === "https:";
  if (web && url.hostname !== "" && !LOOPBACK_HOSTS.has(url.hostname.toLowerCase())) {
    return { kind: "external", url: url.href };
  }
  return { kind: "ignore" };
}

export function openExternal(url: string): Promise<unknown> {
  return invoke("open_external", { url });
}

let navigationTarget: ((path: string) => void) | null = null;

/** The root sets this while it exists; without it an in-page link does nothing. */
export function setNavigationTarget(target: ((path: string) => void) | null): void {
  navigationTarget = target;
}

export function handleDocumentClick(event: MouseEvent): void {
  if (event.defaultPrevented || event.button !== 0) return;
  const start = event.target instanceof Element ? event.target : (event.target as Node | null)?.parentElement;
  const anchor = start?.closest("a");
  if (!(anchor instanceof HTMLAnchorElement)) return;
  const href = anchor.href;
  if (!href) return;
  const decision = classifyLink(href, document.location.href);
  if (decision.kind === "app") {
    event.preventDefault();
    navigationTarget?.(decision.path);
  } else if (decision.kind === "external") {
    event.preventDefault();
    openExternal(decision.url).catch(() => undefined);
  }
}

let installed = false;

export function installLinkHandler(): void {
  if (installed) return;
  installed = true;
  document.addEventListener("click", handleDocumentClick);
}

export function removeLinkHandlerForTests(): void {
  document.removeEventListener("click", handleDocumentClick);
  installed = false;
}
