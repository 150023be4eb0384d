import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { parseRoute } from "../../lib/inPageRoutes";
import { fakeService } from "../../test/fakeShell";
import WatchlistsSection from "../watchlists/section";
import Section from "./section";
import { COMPANY_A, company } from "./test/fixtures";

const W = "00000000-0000-4000-8000-0000000000a1";

function show(Group: typeof Section, path: string) {
  const navigate = vi.fn();
  render(<Group route={parseRoute(path)} path={path} search="" navigate={navigate} />);
  return navigate;
}

describe("the companies and watchlists sections", () => {
  it("opens a listed company at its path", async () => {
    fakeService({ "GET /v1/companies": () => ({ status: 200, body: { companies: [company(COMPANY_A)] } }) });
    const navigate = show(Section, "/companies");
    await userEvent.click(await screen.findByText("Northwind"));
    expect(navigate).toHaveBeenCalledWith(`/companies/${COMPANY_A}`);
  });

  it("shows a company's changes and leads back to the company", async () => {
    fakeService({
      [`GET /v1/companies/${COMPANY_A}`]: () => ({ status: 200, body: { company: company(COMPANY_A) } }),
      [`GET /v1/companies/${COMPANY_A}/changes`]: () => ({ status: 200, body: { changes: [], limit: 20 } }),
    });
    const navigate = show(Section, `/companies/${COMPANY_A}/changes`);
    await screen.findByText("Retained differences for pages this company monitors.");
    await userEvent.click(screen.getByRole("button", { name: "Company" }));
    expect(navigate).toHaveBeenCalledWith(`/companies/${COMPANY_A}`);
  });

  it("opens a watchlist at its path", async () => {
    fakeService({
      "GET /v1/watchlists": () => ({
        status: 200,
        body: { watchlists: [{ id: W, name: "Rivals", description: null, createdAt: "t", updatedAt: "t", memberCount: 0 }] },
      }),
    });
    const navigate = show(WatchlistsSection, "/watchlists");
    await userEvent.click(await screen.findByText("Rivals"));
    expect(navigate).toHaveBeenCalledWith(`/watchlists/${W}`);
  });
});
