import { describe, expect, it } from "vitest";
import { fakeService } from "../../../test/fakeShell";
import { listActiveCompanies, listCompanies } from "./companies";

const company = (name: string, archivedAt?: string | null) => ({
  id: "6a0c1b2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d",
  name,
  ...(archivedAt === undefined ? {} : { archivedAt }),
  createdAt: "2025-01-01T00:00:00Z",
  updatedAt: "2025-01-01T00:00:00Z",
});

describe("listCompanies", () => {
  it("asks for the active or the archived list and reads an absent archivedAt and canManage", async () => {
    const transport = fakeService({
      "GET /v1/companies": () => ({ status: 200, body: { companies: [company("Northwind")] } }),
      "GET /v1/companies?archived=true": () => ({ status: 200, body: { companies: [company("Old", "2025-02-01T00:00:00Z")], canManage: true } }),
    });
    expect(await listCompanies()).toEqual({ companies: [{ ...company("Northwind"), archivedAt: null }], canManage: false });
    expect((await listCompanies({ archived: true })).canManage).toBe(true);
    expect(transport.mock.calls.map(([request]) => request.url)).toEqual([
      "https://api.example.test/v1/companies",
      "https://api.example.test/v1/companies?archived=true",
    ]);
  });

  it("the companies-only form keeps active companies alone", async () => {
    fakeService({
      "GET /v1/companies": () => ({ status: 200, body: { companies: [company("Northwind", null), company("Gone", "2025-02-01T00:00:00Z")] } }),
    });
    expect((await listActiveCompanies()).map((c) => c.name)).toEqual(["Northwind"]);
  });

  it.each([
    [{ status: 500, body: { error: "down", message: "Service down." } }, "Service down."],
    [{ status: 200, body: { companies: [{ name: "no id" }] } }, "Companies could not be loaded."],
  ])("fails with the service's message or the fallback", async (reply, message) => {
    fakeService({ "GET /v1/companies": () => reply });
    await expect(listCompanies()).rejects.toThrow(message);
  });
});
