import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { fakeService } from "../../../test/fakeShell";
import { COMPANY_A, COMPANY_B, company } from "../test/fixtures";
import { CompanyChangesScreen } from "./CompanyChangesScreen";

const change = {
  id: COMPANY_B,
  createdAt: "2026-01-08T09:00:00Z",
  canonicalTargetId: COMPANY_B,
  canonicalUrl: "https://northwind.example/pricing",
  companies: [{ id: COMPANY_A, name: "Northwind" }],
  facets: ["text"],
  before: { capturedAt: "t", httpStatus: 200, finalUrl: "https://northwind.example/pricing" },
  after: { capturedAt: "t", httpStatus: 200, finalUrl: "https://northwind.example/pricing" },
};

describe("CompanyChangesScreen", () => {
  it("loads the company and its changes with the remembered page size, and loads again on a new size", async () => {
    localStorage.setItem(`quorvane.page-size.company-changes:${COMPANY_A}`, "10");
    const transport = fakeService({
      [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: company(COMPANY_A) } }),
      [`GET /v1/companies/${COMPANY_A}/changes`]: () => ({ status: 200, body: { changes: [change], limit: 10 } }),
    });
    const onCompany = vi.fn();
    render(<CompanyChangesScreen companyId={COMPANY_A} onCompany={onCompany} onOpenChange={() => {}} />);
    expect(screen.getByRole("heading", { name: "Changes" })).toBeTruthy();
    await screen.findByRole("heading", { name: "Northwind" });
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Items per page" }), "25");
    await screen.findByRole("heading", { name: "Northwind" });
    const limits = transport.mock.calls
      .map(([request]) => new URL(request.url))
      .filter((url) => url.pathname.endsWith("/changes"))
      .map((url) => url.searchParams.get("limit"));
    expect(limits).toEqual(["10", "25"]);
    await userEvent.click(screen.getByRole("button", { name: "Company" }));
    expect(onCompany).toHaveBeenCalled();
  });

  it.each([
    ["the company", `GET /v1/companies/${COMPANY_A}`, "The company could not be loaded."],
    ["the changes", `GET /v1/companies/${COMPANY_A}/changes`, "Changes could not be loaded."],
  ])("a failure of %s shows its sentence with Try again", async (_case, failing, line) => {
    fakeService({
      [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: company(COMPANY_A) } }),
      [`GET /v1/companies/${COMPANY_A}/changes`]: () => ({ status: 200, body: { changes: [], limit: 20 } }),
      [failing]: () => ({ status: 502 }),
    });
    render(<CompanyChangesScreen companyId={COMPANY_A} onCompany={() => {}} onOpenChange={() => {}} />);
    expect(await screen.findByText(line)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Try again" })).toBeTruthy();
  });
});
