const UUID_SHAPE = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const UUID_STRICT =
  /^(?:[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}|0{8}-0{4}-0{4}-0{4}-0{12}|f{8}-f{4}-f{4}-f{4}-f{12})$/i;

/** 8-4-4-4-12 hexadecimal digits, either case (the workspace identifier form). */
export function hasUuidShape(value: unknown): value is string {
  return typeof value === "string" && UUID_SHAPE.test(value);
}

/** A UUID as records validate it: version 1 to 8, RFC variant, or the nil and max values. */
export function isUuid(value: unknown): value is string {
  return typeof value === "string" && UUID_STRICT.test(value);
}

/** An id taken from a route or an answer, accepted only when it is a UUID. */
export function checkedUuid(value: unknown): string | null {
  return isUuid(value) ? value : null;
}
