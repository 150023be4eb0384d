import { describe, expect, it } from "vitest";
import { fakeInvoke, fakeService } from "../../../test/fakeShell";
import { setApiTransport } from "../../../lib/api";
import {
  addWatchlistMember,
  createWatchlist,
  deleteWatchlist,
  getWatchlist,
  listWatchlists,
  removeWatchlistMember,
  WatchlistsRequestError,
} from "./watchlists";

const W = "00000000-0000-4000-8000-00000000000a";
const C = "00000000-0000-4000-8000-00000000000c";
const watchlist = { id: W, name: "Pricing", description: null, createdAt: "t", updatedAt: "t" };

async function failure(call: () => Promise<unknown>): Promise<WatchlistsRequestError> {
  try {
    await call();
  } catch (error) {
    expect(error).toBeInstanceOf(WatchlistsRequestError);
    return error as WatchlistsRequestError;
  }
  throw new Error("the call did not fail");
}

describe("watchlist calls", () => {
  it("creates with the name and the description as given", async () => {
    const transport = fakeService({ "POST /v1/watchlists": () => ({ status: 201, body: { watchlist } }) });
    expect(await createWatchlist({ name: "Pricing", description: "  as typed " })).toEqual(watchlist);
    expect(JSON.parse(transport.mock.calls[0]![0].body ?? "")).toEqual({ name: "Pricing", description: "  as typed " });
  });

  it.each([
    ["a delete", () => deleteWatchlist(W), `DELETE /v1/watchlists/${W}`],
    ["a member removal", () => removeWatchlistMember(W, C), `DELETE /v1/watchlists/${W}/members/${C}`],
  ])("%s is done only on 204", async (_case, call, key) => {
    fakeService({ [key]: () => ({ status: 204 }) });
    await expect(call()).resolves.toBeUndefined();
    fakeService({ [key]: () => ({ status: 200, body: { deleted: true } }) });
    const error = await failure(call);
    expect(error.status).toBe(200);
    expect(error.name).toBe("WatchlistsRequestError");
  });

  it.each([
    ["the service's message", { status: 409, body: { error: "conflict", message: "Already there." } }, "Already there.", 409],
    ["a body without an error code", { status: 500, body: { message: "stack trace" } }, "The company could not be added.", 500],
    ["an id that is not a UUID", { status: 201, body: { member: { companyId: "c1", name: "A", addedAt: "t" } } }, "The company could not be added.", 201],
  ])("adding a member fails with %s", async (_case, reply, message, status) => {
    fakeService({ [`POST /v1/watchlists/${W}/members`]: () => reply });
    const error = await failure(() => addWatchlistMember(W, C));
    expect([error.message, error.status]).toEqual([message, status]);
  });

  it.each([
    ["a member count below 0", -1],
    ["a member count that is not whole", 1.5],
  ])("the list refuses %s with its own sentence", async (_case, memberCount) => {
    fakeService({ "GET /v1/watchlists": () => ({ status: 200, body: { watchlists: [{ ...watchlist, memberCount }] } }) });
    expect((await failure(() => listWatchlists())).message).toBe("Watchlists could not be loaded.");
  });

  it("a transport failure of the shell becomes the call's sentence", async () => {
    fakeService({});
    setApiTransport(async () => {
      throw "connection refused";
    });
    fakeInvoke({});
    const error = await failure(() => getWatchlist(W));
    expect([error.message, error.status]).toEqual(["The watchlist could not be loaded.", 0]);
  });

  it("an aborted load stays an abort", async () => {
    fakeService({ [`GET /v1/watchlists/${W}`]: () => new Promise(() => undefined) });
    const controller = new AbortController();
    const pending = getWatchlist(W, controller.signal);
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
  });
});
