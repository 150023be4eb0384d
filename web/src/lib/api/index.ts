// For screens. Start-up code (app, frame, bell, sign-in, router) imports the narrow modules
// directly (client, callService, abort, apiError, servicePath, decodeBase64): the bundler keeps
// every export a screen uses in the chunk of its module, so a broad module that start-up reaches
// carries screen-only helpers into the start-up script.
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
export { servicePath, withQuery } from "./paths";
export { checkedUuid } from "../uuid";
export type { QueryValue } from "./paths";
