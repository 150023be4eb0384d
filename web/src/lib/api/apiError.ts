import { readJson, type ApiResponse } from "./response";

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

/** A failed answer as its `ApiError`: the service's sentence under the error-body rule, else `fallback`. */
export async function apiErrorFrom(response: ApiResponse, fallback: string): Promise<ApiError> {
  return new ApiError(serviceErrorMessage(await readJson(response), fallback), response.status);
}
