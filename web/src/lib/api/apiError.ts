/** A failed answer of the service, with the sentence to show and the HTTP status. */
export class ApiError extends Error {
  readonly status: number;

  constructor(message: string, status: number) {
    super(message);
    this.name = "ApiError";
    this.status = status;
  }
}

/** The service's `message` when the body is its error shape (`error` and `message` both text). */
export function serviceErrorMessage(body: unknown, fallback: string): string {
  if (body !== null && typeof body === "object" && !Array.isArray(body)) {
    const record = body as Record<string, unknown>;
    if (typeof record.error === "string" && typeof record.message === "string") return record.message;
  }
  return fallback;
}
