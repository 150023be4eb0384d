export {
  apiFetch,
  currentWorkspaceId,
  hasApiBase,
  resetSession,
  setAccessTokenSource,
  setApiBase,
  setApiTransport,
  NOT_CONFIGURED,
} from "./client";
export type { ApiAnswerRecord, ApiFetchOptions, ApiRequestRecord, ApiTransport, AccessTokenSource } from "./client";
export { ApiError, apiErrorFrom, isAbortError, serviceErrorMessage, abortError } from "./errors";
export { ApiResponse } from "./response";
export { SessionCache, cacheKey } from "./sessionCache";
export { decodeBase64, encodeBase64 } from "./base64";
