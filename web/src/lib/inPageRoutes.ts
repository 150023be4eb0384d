// What the frame needs to read, move between and link routes; it is part of start-up. Path
// builders that only screens use are in screenPaths.ts.

export type SectionId =
  | "dashboard"
  | "companies"
  | "watchlists"
  | "changes"
  | "intelligence"
  | "reports"
  | "pages"
  | "activity"
  | "settings"
  | "help";

export interface ParsedRoute {
  section: SectionId;
  companyId?: string;
  companyChanges?: boolean;
  changeId?: string;
  watchlistId?: string;
  articleId?: string;
}

export const DEFAULT_ROUTE = "/app";

// Never used by a link of the page; anything that resolves elsewhere is foreign.
const DUMMY_ORIGIN = "https://route.quorvane.invalid";

/** Same origin by scheme and host, which also works for the shell's own (opaque) scheme. */
export function sameOrigin(a: URL, b: URL): boolean {
  return a.protocol === b.protocol && a.host === b.host;
}

/** Turns any link target into an in-page route. */
export function toAppPath(target: string): string {
  let url: URL;
  try {
    url = new URL(target, `${DUMMY_ORIGIN}/`);
  } catch {
    return DEFAULT_ROUTE;
  }
  if (url.username !== "" || url.password !== "" || url.origin !== DUMMY_ORIGIN) return DEFAULT_ROUTE;
  return url.pathname + url.search;
}

export function splitRoute(route: string): { path: string; search: string } {
  const mark = route.indexOf("?");
  const path = mark < 0 ? route : route.slice(0, mark);
  return { path: path === "" ? DEFAULT_ROUTE : path, search: mark < 0 ? "" : route.slice(mark) };
}

// A segment that is not valid percent-encoding is kept as written rather than
// taking the whole screen down.
function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

const PLAIN_SECTIONS: readonly SectionId[] = ["intelligence", "reports", "pages", "activity", "settings"];

export function parseRoute(path: string): ParsedRoute {
  const parts = path.split("/").filter((part) => part !== "");
  const [first, second, third] = parts;
  if (first === undefined) return { section: "dashboard" };
  if (first === "app" && second === undefined) return { section: "dashboard" };
  if (first === "companies") {
    const route: ParsedRoute = { section: "companies" };
    if (second !== undefined) route.companyId = decodeSegment(second);
    if (second !== undefined && third === "changes") route.companyChanges = true;
    return route;
  }
  if (first === "changes") {
    return second === undefined ? { section: "changes" } : { section: "changes", changeId: decodeSegment(second) };
  }
  if (first === "watchlists") {
    return second === undefined
      ? { section: "watchlists" }
      : { section: "watchlists", watchlistId: decodeSegment(second) };
  }
  if (first === "help") {
    return second === undefined ? { section: "help" } : { section: "help", articleId: decodeSegment(second) };
  }
  if ((PLAIN_SECTIONS as readonly string[]).includes(first)) return { section: first as SectionId };
  return { section: "dashboard" };
}

export const sectionPath = (section: SectionId) => (section === "dashboard" ? "/app" : `/${section}`);
export const changePath = (id: string) => `/changes/${id}`;
