import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { parseRoute, splitRoute, toAppPath } from "../../../lib/inPageRoutes";
import { watchFocusMarks } from "../../../test/focusMarks";
import { load } from "../catalogue/load";
import type { HelpArticle, HelpCatalogue } from "../catalogue/model";
import { HelpCenter } from "./HelpCenter";

const article = (id: string, categoryId: string, title: string, extra: Partial<HelpArticle> = {}): HelpArticle => ({
  id,
  categoryId,
  title,
  description: `About ${title.toLowerCase()}.`,
  related: [],
  blocks: [{ type: "p", text: `${title} body.` }],
  ...extra,
});

const catalogue: HelpCatalogue = {
  categories: [
    { id: "basics", title: "Basics", description: "Start here." },
    { id: "monitoring", title: "Monitoring", description: "How pages are checked." },
  ],
  articles: [
    article("welcome", "basics", "Welcome"),
    article("pausing", "monitoring", "Pausing pages", {
      related: ["checking", "gone", "welcome"],
      blocks: [
        { type: "h2", text: "Pause a page" },
        { type: "p", text: "Pausing stops checks. See [Checking pages](checking) first." },
        { type: "ul", items: ["Pause", "Resume after [welcome](welcome)"] },
        { type: "ol", items: ["Open the menu"] },
      ],
    }),
    article("checking", "monitoring", "Checking pages"),
    article("lonely", "monitoring", "Lonely pages", { related: ["gone"] }),
  ],
};

// Holds the route the way the desktop root does, so navigation re-renders the same screen.
function Harness({ start, data }: { start: string; data?: HelpCatalogue }) {
  const [route, setRoute] = useState(start);
  const { path, search } = splitRoute(route);
  return (
    <>
      <div data-testid="route">{route}</div>
      <HelpCenter
        articleId={parseRoute(path).articleId}
        search={search}
        navigate={(target) => setRoute(toAppPath(target))}
        catalogue={data === undefined ? catalogue : data}
      />
    </>
  );
}

const open = (start: string, data?: HelpCatalogue) => render(<Harness start={start} data={data as HelpCatalogue} />);
const route = () => screen.getByTestId("route").textContent;
const box = () => screen.getByRole<HTMLInputElement>("searchbox", { name: "Search help" });
const heading = () => screen.getByRole("heading", { level: 1 });
const categoryHeadings = () => screen.queryAllByRole("heading", { level: 2 }).map((h) => h.textContent);
const hrefOf = (name: string) => screen.getByRole("link", { name }).getAttribute("href");

describe("HelpCenter topics and results", () => {
  it("lists every category with its articles under the default heading", () => {
    open("/help");
    expect(heading().textContent).toBe("Help & Support");
    expect(screen.getByText("Documentation for the Quorvane workspace you have open.")).toBeTruthy();
    expect(categoryHeadings()).toEqual(["Basics", "Monitoring"]);
    const monitoring = screen.getByRole("region", { name: "Monitoring" });
    expect(within(monitoring).getAllByRole("link").map((a) => a.getAttribute("href"))).toEqual([
      "/help/pausing",
      "/help/checking",
      "/help/lonely",
    ]);
    expect(screen.queryByText("All topics")).toBeNull();
  });

  it.each([
    ["/help?category=monitoring", ["Monitoring"], true],
    ["/help?category=%20monitoring%20", ["Monitoring"], true],
    ["/help?category=nothing", ["Basics", "Monitoring"], false],
    ["/help?q=%20%20", ["Basics", "Monitoring"], false],
  ])("%s shows %j", (start, headings, allTopics) => {
    open(start);
    expect(categoryHeadings()).toEqual(headings);
    expect(screen.queryByRole("link", { name: "All topics" })?.getAttribute("href") ?? null).toBe(
      allTopics ? "/help" : null,
    );
  });

  it.each([
    ["zzz", "No articles match that search.", []],
    ["lonely", "1 article", ["Lonely pages"]],
    ["pages", "3 articles", ["Checking pages", "Lonely pages", "Pausing pages"]],
  ])("searching %j reads %j", (q, count, titles) => {
    open(`/help?q=${encodeURIComponent(q)}`);
    expect(screen.getByRole("status").textContent).toBe(count);
    expect(screen.queryAllByRole("link").map((a) => a.textContent)).toEqual(titles);
  });

  it("shows each result with its category as a kicker and links it with the query", () => {
    open("/help?q=checking+pages");
    const entry = screen.getByRole("link", { name: "Checking pages" }).closest("li")!;
    expect(entry.querySelector(".help-kicker")?.textContent).toBe("Monitoring");
    expect(hrefOf("Checking pages")).toBe("/help/checking?q=checking+pages");
  });

  it("searches as the user types, dropping the category, without losing the box", async () => {
    const user = userEvent.setup();
    open("/help?category=monitoring");
    await user.click(box());
    await user.type(box(), "che k");
    expect(route()).toBe("/help?q=che+k");
    expect(box().value).toBe("che k");
    expect(document.activeElement).toBe(box());
    await user.clear(box());
    expect(route()).toBe("/help");
    expect(categoryHeadings()).toEqual(["Basics", "Monitoring"]);
  });
});

describe("HelpCenter keyboard", () => {
  // The box was entered with the pointer, after which the engine would not mark a focus the page
  // moves: Enter would open a result the person could not see chosen.
  it("Arrow Down leaves the box for the first result, arrows walk one list and stop at its ends, each showing the mark", async () => {
    const user = userEvent.setup();
    const marked = watchFocusMarks();
    open("/help?q=pages");
    await user.click(box());
    await user.keyboard("{ArrowDown}");
    const links = screen.getAllByRole("link");
    expect(document.activeElement).toBe(links[0]);
    expect(marked()).toBe(true);
    for (const [key, index] of [
      ["{ArrowUp}", 0],
      ["{ArrowDown}", 1],
      ["{ArrowDown}", 2],
      ["{ArrowDown}", 2],
      ["{ArrowUp}", 1],
    ] as const) {
      await user.keyboard(key);
      expect(document.activeElement, key).toBe(links[index]);
      expect(marked(), key).toBe(true);
    }
  });

  it("keeps arrows inside one category's list", async () => {
    const user = userEvent.setup();
    open("/help");
    screen.getByRole("link", { name: "Welcome" }).focus();
    await user.keyboard("{ArrowDown}");
    expect(document.activeElement?.textContent).toBe("Welcome");
    screen.getByRole("link", { name: "Pausing pages" }).focus();
    await user.keyboard("{ArrowUp}");
    expect(document.activeElement?.textContent).toBe("Pausing pages");
  });

  it("Arrow Down in the box does nothing without results", async () => {
    const user = userEvent.setup();
    open("/help?q=zzz");
    await user.click(box());
    await user.keyboard("{ArrowDown}");
    expect(document.activeElement).toBe(box());
  });

  it.each(["/help?q=pages", "/help/pausing?q=pages", "/help/gone"])("Escape in the box of %s goes to /help", async (start) => {
    const user = userEvent.setup();
    open(start);
    await user.click(box());
    await user.keyboard("{Escape}");
    expect(route()).toBe("/help");
  });
});

describe("HelpCenter article view", () => {
  it("shows the article with breadcrumb, back link, prose and related links that keep the query", () => {
    open("/help/pausing?q=%20pages%20");
    expect(heading().textContent).toBe("Pausing pages");
    expect(screen.getByText("About pausing pages.")).toBeTruthy();
    const crumbs = screen.getByRole("navigation", { name: "Breadcrumb" });
    expect(within(crumbs).getAllByRole("link").map((a) => [a.textContent, a.getAttribute("href")])).toEqual([
      ["Help & Support", "/help?q=pages"],
      ["Monitoring", "/help?category=monitoring"],
    ]);
    expect(within(crumbs).getByText("Pausing pages").getAttribute("aria-current")).toBe("page");
    expect(hrefOf("Back to results")).toBe("/help?q=pages");

    const prose = document.querySelector(".help-prose")!;
    expect([...prose.children].map((child) => child.tagName)).toEqual(["H2", "P", "UL", "OL"]);
    expect(within(prose as HTMLElement).getAllByRole("link").map((a) => a.getAttribute("href"))).toEqual([
      "/help/checking",
      "/help/welcome",
    ]);

    const related = screen.getByRole("region", { name: "Related" });
    expect(within(related).getAllByRole("link").map((a) => [a.textContent, a.getAttribute("href")])).toEqual([
      ["Checking pages", "/help/checking?q=pages"],
      ["Welcome", "/help/welcome?q=pages"],
    ]);
    expect(screen.queryByRole("searchbox")?.getAttribute("aria-controls")).toBeNull();
  });

  it("without a query links the breadcrumb to /help, has no back link, and skips a related section of unknown ids", () => {
    open("/help/lonely");
    expect(hrefOf("Help & Support")).toBe("/help");
    expect(screen.queryByText("Back to results")).toBeNull();
    expect(screen.queryByRole("region", { name: "Related" })).toBeNull();
  });

  it("follows the links it shows: back to results, a related article, a category", async () => {
    const user = userEvent.setup();
    open("/help/pausing?q=pages");
    await user.click(screen.getByRole("link", { name: "Back to results" }));
    expect(route()).toBe("/help?q=pages");
    await user.click(screen.getByRole("link", { name: "Pausing pages" }));
    await user.click(within(screen.getByRole("region", { name: "Related" })).getByRole("link", { name: "Checking pages" }));
    expect(route()).toBe("/help/checking?q=pages");
    await user.click(screen.getByRole("link", { name: "Monitoring" }));
    expect(route()).toBe("/help?category=monitoring");
  });

  it("takes over clicks with modifier keys too", () => {
    open("/help");
    const link = screen.getByRole("link", { name: "Welcome" });
    const click = new MouseEvent("click", { bubbles: true, cancelable: true, ctrlKey: true, button: 0 });
    act(() => {
      link.dispatchEvent(click);
    });
    expect(click.defaultPrevented).toBe(true);
    expect(route()).toBe("/help/welcome");
  });

  it("says when an article is not in the catalogue", () => {
    open("/help/gone?q=pages");
    expect(heading().textContent).toBe("Help & Support");
    expect(screen.getByText("Documentation for the Quorvane workspace you have open.")).toBeTruthy();
    expect(screen.getByText("This article is not available.")).toBeTruthy();
    expect(hrefOf("Back to Help & Support")).toBe("/help");
  });

  it.each(["/help/pausing", "/help/gone"])("moves focus to the heading when %s opens", (start) => {
    open(start);
    expect(document.activeElement).toBe(heading());
  });

  it("keeps the article box's own text until Enter", async () => {
    const user = userEvent.setup();
    open("/help/pausing?q=pages");
    expect(box().value).toBe("pages");
    await user.clear(box());
    await user.type(box(), "resume");
    expect(route()).toBe("/help/pausing?q=pages");
    await user.click(screen.getByRole("link", { name: "Welcome" }));
    expect(route()).toBe("/help/welcome?q=pages");
    expect(box().value).toBe("pages");
    await user.clear(box());
    await user.type(box(), "resume{Enter}");
    expect(route()).toBe("/help?q=resume");
  });

  it("starts the article box over when the route's query changes", async () => {
    const user = userEvent.setup();
    const props = { articleId: "welcome", navigate: () => undefined, catalogue };
    const { rerender } = render(<HelpCenter {...props} search="?q=one" />);
    await user.type(box(), " more");
    expect(box().value).toBe("one more");
    rerender(<HelpCenter {...props} search="?q=two" />);
    expect(box().value).toBe("two");
  });
});

describe("HelpCenter with the built-in catalogue", () => {
  it("shows every article with its prose links resolved", () => {
    const builtIn = load();
    for (const entry of builtIn.articles) {
      const { unmount } = render(<HelpCenter articleId={entry.id} search="" navigate={() => undefined} />);
      expect(heading().textContent).toBe(entry.title);
      const prose = document.querySelector(".help-prose")!;
      expect(prose.textContent, entry.id).not.toMatch(/\]\(|\[[^\]]*\]/);
      unmount();
    }
  });

  it("finds a page's words among the built-in articles", () => {
    render(<HelpCenter search="?q=keychain" navigate={() => undefined} />);
    expect(screen.getByRole("link", { name: "Automatic sign-in and Keychain behavior" })).toBeTruthy();
    fireEvent.keyDown(box(), { key: "ArrowDown" });
    expect(document.activeElement?.closest("#help-results")).toBeTruthy();
  });
});
