// The paths only screens build or read; the route handling the frame needs at start-up is in
// inPageRoutes.ts.

export const companyPath = (id: string) => `/companies/${id}`;
export const companyChangesPath = (id: string) => `/companies/${id}/changes`;
export const watchlistPath = (id: string) => `/watchlists/${id}`;

const hasText = (value: string | undefined): value is string => value !== undefined && value.trim() !== "";

export function helpPath(query?: string, categoryId?: string): string {
  const params = new URLSearchParams();
  if (hasText(query)) params.set("q", query);
  if (categoryId) params.set("category", categoryId);
  const text = params.toString();
  return text === "" ? "/help" : `/help?${text}`;
}

export function helpArticlePath(articleId: string, query?: string): string {
  const path = `/help/${encodeURIComponent(articleId)}`;
  return hasText(query) ? `${path}?${new URLSearchParams({ q: query }).toString()}` : path;
}

export function readHelpQuery(search: string): { q: string; category: string } {
  const params = new URLSearchParams(search.startsWith("?") ? search.slice(1) : search);
  return { q: params.get("q") ?? "", category: (params.get("category") ?? "").trim() };
}
