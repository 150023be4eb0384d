import { sendServiceCall, throwIfAborted, type ServiceCallOptions } from "./callService";

// The service calls whose answer is taken raw: not at all, or as bytes. The call that checks a
// JSON answer is in callService.ts.

/** Calls the service when the answer's body is not needed. */
export async function callServiceVoid(path: string, options: ServiceCallOptions): Promise<void> {
  await sendServiceCall(path, options);
}

/** Calls the service for raw bytes (downloads). */
export async function callServiceBytes(
  path: string,
  options: ServiceCallOptions,
): Promise<{ bytes: Uint8Array; contentType: string }> {
  const response = await sendServiceCall(path, options);
  const bytes = await response.bytes();
  throwIfAborted(options.signal);
  return { bytes, contentType: response.headers.get("content-type") ?? "" };
}
