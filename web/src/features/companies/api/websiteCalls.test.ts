import { describe, expect, it } from "vitest";
import { fakeService } from "../../../test/fakeShell";
import { addWebsite, checkPage, getDiscovery, isQueueSummary, monitorSelectedPages, queueBaseline } from "./websiteCalls";

const ID = "6a0c1b2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d";
const OBS = "0f8fad5b-d9cb-469f-a165-70867728950e";
const base = `/v1/companies/${ID}/domains/a.example`;

describe("website calls", () => {
  it("sends the website trimmed and the page URLs as given", async () => {
    const transport = fakeService({
      [`POST /v1/companies/${ID}/domains`]: () => ({ status: 201, body: { domain: { host: "a.example", associatedAt: "t" } } }),
      [`POST ${base}/discovery/selections`]: () => ({ status: 200, body: { pages: [] } }),
    });
    expect(await addWebsite(ID, "  a.example ")).toEqual({ host: "a.example", associatedAt: "t" });
    await monitorSelectedPages(ID, "a.example", ["https://a.example/b", "https://a.example/a"]);
    expect(transport.mock.calls.map(([request]) => JSON.parse(request.body ?? "null"))).toEqual([
      { website: "a.example" },
      { pages: ["https://a.example/b", "https://a.example/a"] },
    ]);
  });

  it("reads a discovery that has not run yet as null and encodes the host", async () => {
    const transport = fakeService({ [`GET /v1/companies/${ID}/domains/a%2Fb/discovery`]: () => ({ status: 200, body: { discovery: null } }) });
    expect(await getDiscovery(ID, "a/b")).toBeNull();
    expect(transport).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a queue summary", { queued: 1, skipped: 0 }, true],
    ["a direct unchanged result", { result: "unchanged", observationId: OBS, checkedAt: "t" }, false],
    ["a retained result", { result: "retained", observationId: OBS, changeId: OBS, capturedAt: "t", httpStatus: 200, facets: ["text"] }, false],
  ])("a check answered with %s", async (_case, body, summary) => {
    fakeService({ [`POST ${base}/checks`]: () => ({ status: 200, body }) });
    expect(isQueueSummary(await checkPage(ID, "a.example", "https://a.example/"))).toBe(summary);
  });

  it.each([
    ["checkPage", () => checkPage(ID, "a.example", "u"), `POST ${base}/checks`, "This page could not be checked."],
    ["queueBaseline", () => queueBaseline(ID, "a.example", "u"), `POST ${base}/baseline`, "A baseline could not be captured for this page."],
  ])("%s fails with its sentence on an answer that is neither record", async (_name, call, key, message) => {
    fakeService({ [key]: () => ({ status: 200, body: { result: "unknown" } }) });
    await expect(call()).rejects.toThrow(message);
  });

  it("a baseline answered with the captured observation is not a queue summary", async () => {
    fakeService({
      [`POST ${base}/baseline`]: () => ({
        status: 200,
        body: { observation: { observationId: OBS, capturedAt: "t", retainedAt: "t", httpStatus: 200 } },
      }),
    });
    expect(isQueueSummary(await queueBaseline(ID, "a.example", "u"))).toBe(false);
  });
});
