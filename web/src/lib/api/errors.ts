import { ApiError, serviceErrorMessage } from "./apiError";

export { ABORT_MESSAGE, abortError, isAbortError } from "./abort";
export { ApiError, serviceErrorMessage };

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
