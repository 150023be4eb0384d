// The service call the notification bell makes at start-up; the forms whose answer is taken raw are in
// rawServiceCalls.ts.
import type { ZodMiniType } from "zod/mini";
import { apiFetch, UnreadableAnswerError, type ApiFetchOptions } from "./client";
import { abortError, isAbortError } from "./abort";
import { ApiError, serviceErrorMessage } from "./apiError";
import { readJson, type ApiResponse } from "./response";

/**
 * Which text of a failed answer's body is shown: `error-and-message` takes `message` only when
 * the body also has a text `error` (the service's error shape); `message` takes any text `message`.
 */
export type ErrorTextRule = "error-and-message" | "message";

export interface ServiceCallOptions {
  method?: string;
  /** Sent as JSON text when not undefined. */
  body?: unknown;
  signal?: AbortSignal | null;
  /** Extra request headers (an `accept`, say). */
  headers?: Record<string, string>;
  /** The call's own failure sentence. */
  fallback: string;
  errorText?: ErrorTextRule;
  /** Exactly this status counts as success; otherwise any 2xx does. */
  expectStatus?: number;
  /** A GET that never joins one already in flight (see `ApiFetchOptions.fresh`). */
  fresh?: boolean;
}

function failureText(body: unknown, options: ServiceCallOptions): string {
  if ((options.errorText ?? "error-and-message") === "error-and-message") {
    return serviceErrorMessage(body, options.fallback);
  }
  if (body !== null && typeof body === "object" && !Array.isArray(body)) {
    const message = (body as Record<string, unknown>).message;
    if (typeof message === "string") return message;
  }
  return options.fallback;
}

export function throwIfAborted(signal: AbortSignal | null | undefined): void {
  if (signal?.aborted) throw abortError();
}

// A rejection of the shell's command (its transport or token sentence) is plain text and reaches
// the caller as it came: screens show the message of error objects only, so for it they show their
// own sentence. An answer the page cannot read fails with the call's own sentence.
function asCallFailure(error: unknown, options: ServiceCallOptions): unknown {
  if (isAbortError(error)) return error;
  if (options.signal?.aborted) return abortError();
  if (error instanceof UnreadableAnswerError) return new ApiError(options.fallback, 0);
  return error;
}

/** Sends the call; a status that is not success becomes its `ApiError`. */
export async function sendServiceCall(path: string, options: ServiceCallOptions): Promise<ApiResponse> {
  const request: ApiFetchOptions = { method: options.method ?? "GET", signal: options.signal ?? null };
  if (options.fresh) request.fresh = true;
  const headers: Record<string, string> = { ...options.headers };
  if (options.body !== undefined) {
    request.body = JSON.stringify(options.body);
    headers["content-type"] = "application/json";
  }
  if (Object.keys(headers).length > 0) request.headers = headers;
  let response: ApiResponse;
  try {
    response = await apiFetch(path, request);
  } catch (error) {
    throw asCallFailure(error, options);
  }
  throwIfAborted(options.signal);
  const succeeded =
    options.expectStatus === undefined ? response.ok : response.status === options.expectStatus;
  if (!succeeded) {
    const body = await readJson(response);
    throwIfAborted(options.signal);
    throw new ApiError(failureText(body, options), response.status);
  }
  return response;
}

/** Calls the service and returns its answer checked against `schema`. */
export async function callService<T>(path: string, schema: ZodMiniType<T>, options: ServiceCallOptions): Promise<T> {
  const response = await sendServiceCall(path, options);
  const body = await readJson(response);
  throwIfAborted(options.signal);
  const parsed = schema.safeParse(body);
  if (!parsed.success) throw new ApiError(options.fallback, response.status);
  return parsed.data;
}
