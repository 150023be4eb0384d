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
export { ApiError, apiErrorFrom, serviceErrorMessage } from "./apiError";
export { isAbortError, abortError } from "./abort";
export { failureMessage } from "./failureMessage";
export { ApiResponse } from "./response";
export { cacheKey, sessionSlot, sessionValue } from "./sessionCache";
export { decodeBase64 } from "./decodeBase64";
export { encodeBase64 } from "./encodeBase64";
export { callService } from "./callService";
export { callServiceBytes, callServiceVoid } from "./rawServiceCalls";
export type { ErrorTextRule, ServiceCallOptions } from "./callService";
export { servicePath } from "./servicePath";
export { withQuery } from "./withQuery";
export { checkedUuid } from "../uuid";
export type { QueryValue } from "./withQuery";
