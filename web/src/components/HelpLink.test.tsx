import { render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { handleDocumentClick, setNavigationTarget } from "../lib/linkHandler";
import { HelpLink } from "./HelpLink";

afterEach(() => setNavigationTarget(null));

it("links to its article and leaves the click to the document's link handling", () => {
  const navigate = vi.fn();
  setNavigationTarget(navigate);
  render(<HelpLink articleId="what-watchlists-are">About watchlists</HelpLink>);
  const link = screen.getByRole("link", { name: "About watchlists" });
  expect(link.className).toBe("help-link");
  expect(link.getAttribute("href")).toBe("/help/what-watchlists-are");

  const event = { target: link.firstChild, button: 0, defaultPrevented: false, preventDefault: vi.fn() };
  handleDocumentClick(event as unknown as MouseEvent);
  expect(event.preventDefault).toHaveBeenCalled();
  expect(navigate).toHaveBeenCalledWith("/help/what-watchlists-are");
});
