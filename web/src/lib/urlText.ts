/** Host (with port) and path of a URL, without a lone "/", query or fragment. */
export function hostAndPath(text: string): string {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return text;
  }
  return url.pathname === "/" ? url.host : url.host + url.pathname;
}
