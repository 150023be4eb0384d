import type { ZodMiniType } from "zod/mini";
import { apiFetch, type ApiFetchOptions } from "./client";
import { abortError, ApiError, isAbortError, serviceErrorMessage } from "./errors";
import type { ApiResponse } from "./response";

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

/** The body as JSON; an empty or unreadable body is none. */
async function readJson(response: ApiResponse): Promise<unknown> {
  try {
    const text = await response.text();
    return text.trim() === "" ? null : (JSON.parse(text) as unknown);
  } catch {
    return null;
  }
}

function throwIfAborted(signal: AbortSignal | null | undefined): void {
  if (signal?.aborted) throw abortError();
}

// Screens show the message of error objects only; a plain-text rejection (the shell's transport
// or token sentence) becomes the call's own sentence.
function asCallFailure(error: unknown, options: ServiceCallOptions): unknown {
  if (isAbortError(error)) return error;
  if (options.signal?.aborted) return abortError();
  if (error instanceof Error && error.message.trim() !== "") return error;
  return new ApiError(options.fallback, 0);
}

async function send(path: string, options: ServiceCallOptions): Promise<ApiResponse> {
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
  const response = await send(path, options);
  const body = await readJson(response);
  throwIfAborted(options.signal);
  const parsed = schema.safeParse(body);
  if (!parsed.success) throw new ApiError(options.fallback, response.status);
  return parsed.data;
}

/** Calls the service when the answer's body is not needed. */
export async function callServiceVoid(path: string, options: ServiceCallOptions): Promise<void> {
  await send(path, options);
}

/** Calls the service for raw bytes (downloads). */
export async function callServiceBytes(
  path: string,
  options: ServiceCallOptions,
): Promise<{ bytes: Uint8Array; contentType: string }> {
  const response = await send(path, options);
  const bytes = await response.bytes();
  throwIfAborted(options.signal);
  return { bytes, contentType: response.headers.get("content-type") ?? "" };
}
