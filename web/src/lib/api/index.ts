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
export { ApiError, apiErrorFrom, isAbortError, serviceErrorMessage, abortError, failureMessage } from "./errors";
export { ApiResponse } from "./response";
export { SessionCache, cacheKey } from "./sessionCache";
export { decodeBase64, encodeBase64 } from "./base64";
export { callService, callServiceBytes, callServiceVoid } from "./serviceCall";
export type { ErrorTextRule, ServiceCallOptions } from "./serviceCall";
export { checkedUuid, servicePath, withQuery } from "./paths";
export type { QueryValue } from "./paths";
