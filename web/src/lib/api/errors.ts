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

export const ABORT_MESSAGE = "The request was canceled.";

export function abortError(): Error {
  const error = new Error(ABORT_MESSAGE);
  error.name = "AbortError";
  return error;
}

export function isAbortError(error: unknown): boolean {
  return error instanceof Error && error.name === "AbortError";
}

/** Reads a failed answer's body as JSON (null when it is not) and turns it into an `ApiError`. */
export async function apiErrorFrom(response: { status: number; json(): Promise<unknown> }, fallback: string): Promise<ApiError> {
  let body: unknown = null;
  try {
    body = await response.json();
  } catch {
    body = null;
  }
  return new ApiError(serviceErrorMessage(body, fallback), response.status);
}

/** The sentence for a failed call: an error object's own message, else the caller's fallback. */
export function failureMessage(error: unknown, fallback: string): string {
  return error instanceof Error && error.message.trim() !== "" ? error.message : fallback;
}
