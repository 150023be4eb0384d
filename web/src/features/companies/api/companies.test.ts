import { describe, expect, it } from "vitest";
import { fakeService } from "../../../test/fakeShell";
import { addCompany, archiveCompany, getCompany, listActiveCompanies, listCompanies, renameCompany, restoreCompany } from "./companies";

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

describe("the company calls", () => {
  const ID = "6a0c1b2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d";
  const record = { ...company("Northwind"), archivedAt: null };

  it.each([
    ["addCompany", () => addCompany("Northwind"), "POST /v1/companies", { name: "Northwind" }],
    ["renameCompany", () => renameCompany(ID, "Northwind"), `PATCH /v1/companies/${ID}`, { name: "Northwind" }],
    ["archiveCompany", () => archiveCompany(ID), `POST /v1/companies/${ID}/archive`, undefined],
    ["restoreCompany", () => restoreCompany(ID), `POST /v1/companies/${ID}/restore`, undefined],
  ])("%s sends its request and reads the changed company", async (_name, call, key, body) => {
    const transport = fakeService({ [key]: () => ({ status: 200, body: { company: record } }) });
    expect(await call()).toEqual(record);
    const [request] = transport.mock.calls[0]!;
    expect(request.body === undefined ? undefined : JSON.parse(request.body)).toEqual(body);
    const contentType = request.headers.find(([name]) => name.toLowerCase() === "content-type");
    expect(contentType?.[1]).toBe(body === undefined ? undefined : "application/json");
  });

  it("percent-encodes an id that came from the address", async () => {
    const transport = fakeService({});
    await expect(getCompany("a/b?c")).rejects.toThrow("The company could not be loaded.");
    expect(transport.mock.calls[0]![0].url).toBe("https://api.example.test/v1/companies/a%2Fb%3Fc");
  });

  it.each([
    ["the service's message", { status: 409, body: { error: "conflict", message: "A company with this name already exists." } }, "A company with this name already exists."],
    ["a message without an error code", { status: 400, body: { message: "raw" } }, "The company could not be saved."],
    ["an answer that does not fit", { status: 200, body: { company: { ...record, id: "nope" } } }, "The company could not be saved."],
    ["an empty answer", { status: 200 }, "The company could not be saved."],
  ])("a rename fails with %s", async (_case, reply, message) => {
    fakeService({ [`PATCH /v1/companies/${ID}`]: () => reply });
    await expect(renameCompany(ID, "X")).rejects.toThrow(message);
  });
});
