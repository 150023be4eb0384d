import { ApiError, callService, callServiceVoid, servicePath, type ServiceCallOptions } from "../../../lib/api";
import type { ZodMiniType } from "zod/mini";
import {
  memberAnswerSchema,
  watchlistAnswerSchema,
  watchlistDetailAnswerSchema,
  watchlistListAnswerSchema,
  type Watchlist,
  type WatchlistDetail,
  type WatchlistEntry,
  type WatchlistMember,
} from "./records";

export type { Watchlist, WatchlistDetail, WatchlistEntry, WatchlistMember } from "./records";

/** A failed watchlist call: the sentence to show and the HTTP status (0 without an answer). */
export class WatchlistsRequestError extends Error {
  readonly status: number;

  constructor(message: string, status: number) {
    super(message);
    this.name = "WatchlistsRequestError";
    this.status = status;
  }
}

export const WATCHLISTS_LOAD_FAILED = "Watchlists could not be loaded.";
export const WATCHLIST_CREATE_FAILED = "The watchlist could not be created.";
export const WATCHLIST_LOAD_FAILED = "The watchlist could not be loaded.";
export const WATCHLIST_SAVE_FAILED = "The watchlist could not be saved.";
export const WATCHLIST_DELETE_FAILED = "The watchlist could not be deleted.";
export const MEMBER_ADD_FAILED = "The company could not be added.";
export const MEMBER_REMOVE_FAILED = "The company could not be removed.";

// The request client's failures become this layer's own error; an abort stays an abort.
function asWatchlistsError(error: unknown, fallback: string): unknown {
  if (error instanceof ApiError) return new WatchlistsRequestError(error.message, error.status);
  if (error instanceof Error && error.name === "AbortError") return error;
  return new WatchlistsRequestError(fallback, 0);
}

async function call<T>(path: string, schema: ZodMiniType<T>, options: ServiceCallOptions): Promise<T> {
  try {
    return await callService(path, schema, options);
  } catch (error) {
    throw asWatchlistsError(error, options.fallback);
  }
}

async function callNoContent(path: string, fallback: string): Promise<void> {
  try {
    await callServiceVoid(path, { method: "DELETE", fallback, expectStatus: 204 });
  } catch (error) {
    throw asWatchlistsError(error, fallback);
  }
}

export interface WatchlistFields {
  name: string;
  description: string;
}

export async function listWatchlists(signal?: AbortSignal | null): Promise<WatchlistEntry[]> {
  const answer = await call("/v1/watchlists", watchlistListAnswerSchema, { signal: signal ?? null, fallback: WATCHLISTS_LOAD_FAILED });
  return answer.watchlists;
}

export async function createWatchlist(fields: WatchlistFields): Promise<Watchlist> {
  const answer = await call("/v1/watchlists", watchlistAnswerSchema, {
    method: "POST",
    body: { name: fields.name, description: fields.description },
    fallback: WATCHLIST_CREATE_FAILED,
  });
  return answer.watchlist;
}

export function getWatchlist(watchlistId: string, signal?: AbortSignal | null): Promise<WatchlistDetail> {
  return call(servicePath`/v1/watchlists/${watchlistId}`, watchlistDetailAnswerSchema, {
    signal: signal ?? null,
    fallback: WATCHLIST_LOAD_FAILED,
  });
}

export async function updateWatchlist(watchlistId: string, fields: WatchlistFields): Promise<Watchlist> {
  const answer = await call(servicePath`/v1/watchlists/${watchlistId}`, watchlistAnswerSchema, {
    method: "PATCH",
    body: { name: fields.name, description: fields.description },
    fallback: WATCHLIST_SAVE_FAILED,
  });
  return answer.watchlist;
}

/** Done only on a 204 answer; any other status, 200 included, fails. */
export function deleteWatchlist(watchlistId: string): Promise<void> {
  return callNoContent(servicePath`/v1/watchlists/${watchlistId}`, WATCHLIST_DELETE_FAILED);
}

export async function addWatchlistMember(watchlistId: string, companyId: string): Promise<WatchlistMember> {
  const answer = await call(servicePath`/v1/watchlists/${watchlistId}/members`, memberAnswerSchema, {
    method: "POST",
    body: { companyId },
    fallback: MEMBER_ADD_FAILED,
  });
  return answer.member;
}

export function removeWatchlistMember(watchlistId: string, companyId: string): Promise<void> {
  return callNoContent(servicePath`/v1/watchlists/${watchlistId}/members/${companyId}`, MEMBER_REMOVE_FAILED);
}
