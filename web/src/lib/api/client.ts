import { readLocal } from "../storage";
import { hasUuidShape } from "../uuid";
import { abortError } from "./abort";
import { decodeBase64 } from "./decodeBase64";
import { ApiResponse } from "./response";

/** The shell's wire record of one request (`api_request`'s argument). */
export interface ApiRequestRecord {
  method: string;
  url: string;
  headers: [string, string][];
  body?: string;
}

/** The shell's wire record of one answer. */
export interface ApiAnswerRecord {
  status: number;
  contentType: string;
  bodyBase64: string;
  workspaceId: string | null;
}

/** Sends one request through the shell; answers what the shell answered, read by this module. */
export type ApiTransport = (request: ApiRequestRecord) => Promise<unknown>;
/** Asks the shell for the bearer token; answers what the shell answered, read by this module. */
export type AccessTokenSource = () => Promise<unknown>;

export interface ApiFetchOptions {
  method?: string;
  headers?: HeadersInit;
  body?: unknown;
  signal?: AbortSignal | null;
  /**
   * For a GET that must reflect everything done before it (the reload after a change): it never
   * joins a shared request already on its way but starts a new one, which later GETs join.
   */
  fresh?: boolean;
}

export const NOT_CONFIGURED = "The API address is not configured.";

/**
 * The shell answered a request or the token question with something that is not its record. It
 * carries no sentence of its own: a service call fails with its own sentence, another caller
 * shows its own.
 */
export class UnreadableAnswerError extends Error {
  constructor() {
    super("");
    this.name = "UnreadableAnswerError";
  }
}

let apiBase: string | null = null;
let transport: ApiTransport | null = null;
let tokenSource: AccessTokenSource | null = null;
let workspaceId: string | null = null;

interface SharedAnswer {
  status: number;
  contentType: string;
  body: Uint8Array;
}

interface SharedGet {
  promise: Promise<SharedAnswer>;
  waiters: number;
  abandon: () => void;
}

const sharedGets = new Map<string, SharedGet>();
const sessionResetListeners = new Set<() => void>();

export function setApiBase(base: string): void {
  const trimmed = base.endsWith("/") ? base.slice(0, -1) : base;
  apiBase = trimmed === "" ? null : trimmed;
}

export function setApiTransport(next: ApiTransport | null): void {
  transport = next;
}

export function setAccessTokenSource(next: AccessTokenSource | null): void {
  tokenSource = next;
}

export function currentWorkspaceId(): string | null {
  return workspaceId;
}

export function hasApiBase(): boolean {
  return apiBase !== null;
}

/**
 * A module that keeps data of the signed-in session forgets it through `listener` on every
 * reset. Screen caches register when their module loads, so start-up carries none of them.
 */
export function onSessionReset(listener: () => void): void {
  sessionResetListeners.add(listener);
}

/** Forgets everything that belongs to one signed-in session. */
export function resetSession(): void {
  for (const entry of sharedGets.values()) entry.abandon();
  sharedGets.clear();
  workspaceId = null;
  for (const listener of sessionResetListeners) listener();
}

/** Test hook: back to the state of a fresh page. */
export function resetApiClientForTests(): void {
  resetSession();
  apiBase = null;
  transport = null;
  tokenSource = null;
}

/** Number of shared GETs in flight; for tests. */
export function sharedGetCountForTests(): number {
  return sharedGets.size;
}

/** A path under the base when one is set; anything else goes as it is (the shell accepts only URLs under the base). */
function resolveAddress(path: string): string {
  return apiBase !== null && path.startsWith("/") ? apiBase + path : path;
}

/** The page's one road to the service: every call goes through the shell's `api_request`. */
export function apiFetch(path: string, options: ApiFetchOptions = {}): Promise<ApiResponse> {
  const address = resolveAddress(path);
  const method = options.method ?? "GET";
  const shared = method.toUpperCase() === "GET" && options.body == null;
  if (shared) return sharedGet(address, options);
  return sendOne(address, options, options.signal ?? null).then(
    (answer) => new ApiResponse(answer.status, answer.contentType, answer.body),
  );
}

function sharedGet(address: string, options: ApiFetchOptions): Promise<ApiResponse> {
  const signal = options.signal ?? null;
  if (signal?.aborted) return Promise.reject(abortError());

  let entry = options.fresh ? undefined : sharedGets.get(address);
  if (!entry) {
    const controller = new AbortController();
    const promise = sendOne(address, options, controller.signal);
    const created: SharedGet = { promise, waiters: 0, abandon: () => controller.abort() };
    const forget = () => {
      if (sharedGets.get(address) === created) sharedGets.delete(address);
    };
    promise.then(forget, forget);
    sharedGets.set(address, created);
    entry = created;
  }
  return waitForShared(address, entry, signal);
}

function waitForShared(address: string, entry: SharedGet, signal: AbortSignal | null): Promise<ApiResponse> {
  entry.waiters += 1;
  let released = false;
  const release = () => {
    if (released) return;
    released = true;
    entry.waiters -= 1;
    if (entry.waiters <= 0) {
      queueMicrotask(() => {
        if (entry.waiters === 0 && sharedGets.get(address) === entry) {
          entry.abandon();
          sharedGets.delete(address);
        }
      });
    }
  };

  return new Promise<ApiResponse>((resolve, reject) => {
    const onAbort = () => {
      release();
      reject(abortError());
    };
    signal?.addEventListener("abort", onAbort, { once: true });
    entry.promise.then(
      (answer) => {
        signal?.removeEventListener("abort", onAbort);
        release();
        if (signal?.aborted) {
          reject(abortError());
          return;
        }
        resolve(new ApiResponse(answer.status, answer.contentType, answer.body.slice()));
      },
      (error: unknown) => {
        signal?.removeEventListener("abort", onAbort);
        release();
        reject(signal?.aborted ? abortError() : error);
      },
    );
  });
}

function headerList(init: HeadersInit | undefined): [string, string][] {
  if (!init) return [];
  if (init instanceof Headers) return [...init.entries()];
  if (Array.isArray(init)) return init.map((pair) => [String(pair[0]), String(pair[1])]);
  return Object.entries(init).map(([name, value]) => [name, String(value)]);
}

const VISITOR_ID = /^v_[A-Za-z0-9]{6,64}$/;
const SESSION_ID = /^s_[A-Za-z0-9]{6,64}$/;

function analyticsHeaders(): [string, string][] {
  const visitor = readLocal("ov_vid");
  const sessionText = readLocal("ov_sid");
  let sessionId: unknown = undefined;
  if (sessionText !== null) {
    try {
      const parsed: unknown = JSON.parse(sessionText);
      if (parsed !== null && typeof parsed === "object") sessionId = (parsed as Record<string, unknown>).id;
    } catch {
      // A session record that is not JSON: send neither identifier.
      return [];
    }
  }
  const headers: [string, string][] = [];
  if (visitor !== null && VISITOR_ID.test(visitor)) headers.push(["x-ov-visitor", visitor]);
  if (typeof sessionId === "string" && SESSION_ID.test(sessionId)) headers.push(["x-ov-session", sessionId]);
  return headers;
}

function buildHeaders(init: HeadersInit | undefined, token: string | null): [string, string][] {
  const merged = new Map<string, string>();
  for (const [name, value] of headerList(init)) {
    const key = name.toLowerCase();
    const previous = merged.get(key);
    merged.set(key, previous === undefined ? value : `${previous}, ${value}`);
  }
  merged.set("x-quorvane-request", "1");
  if (token) merged.set("authorization", `Bearer ${token}`);
  for (const [name, value] of analyticsHeaders()) merged.set(name, value);
  return [...merged.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
}

/**
 * Waits for one step of a send. Once the signal is aborted the step's outcome, success or
 * failure alike, is dropped: the caller hears only the abort.
 */
async function whileLive<T>(step: Promise<T>, signal: AbortSignal | null): Promise<T> {
  try {
    const value = await step;
    if (signal?.aborted) throw abortError();
    return value;
  } catch (error) {
    if (signal?.aborted) throw abortError();
    throw error;
  }
}

function unreadable(): never {
  throw new UnreadableAnswerError();
}

function decodeBody(bodyBase64: string): Uint8Array {
  try {
    return decodeBase64(bodyBase64);
  } catch {
    return unreadable();
  }
}

async function sendOne(address: string, options: ApiFetchOptions, signal: AbortSignal | null): Promise<SharedAnswer> {
  if (signal?.aborted) throw abortError();

  let token: string | null = null;
  if (tokenSource) {
    const answer = await whileLive(tokenSource(), signal);
    token = answer === null || typeof answer === "string" ? answer : unreadable();
  }
  const headers = buildHeaders(options.headers, token);

  if (!transport) throw new Error(NOT_CONFIGURED);

  const request: ApiRequestRecord = { method: options.method ?? "GET", url: address, headers };
  if (typeof options.body === "string") request.body = options.body;

  // What the shell answered is checked where it is read: anything but its answer record is unreadable.
  const answer = (await whileLive(transport(request), signal)) ?? {};
  const { status, contentType, bodyBase64, workspaceId: answered } = answer as Partial<Record<keyof ApiAnswerRecord, unknown>>;
  if (typeof status !== "number" || typeof contentType !== "string" || typeof bodyBase64 !== "string") unreadable();
  const body = decodeBody(bodyBase64);
  if (hasUuidShape(answered)) workspaceId = answered.toLowerCase();
  return { status, contentType, body };
}
