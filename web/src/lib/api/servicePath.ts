/**
 * Builds a service path in which every interpolated value is exactly one data segment:
 * a host, an id or a page URL can never add a segment, a query or a fragment.
 *   servicePath`/v1/companies/${id}/domains/${host}/changes`
 */
export function servicePath(strings: TemplateStringsArray, ...values: (string | number)[]): string {
  let path = strings[0] ?? "";
  values.forEach((value, index) => {
    path += encodeURIComponent(String(value)) + (strings[index + 1] ?? "");
  });
  return path;
}
