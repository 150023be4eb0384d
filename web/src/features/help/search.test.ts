import { describe, expect, it } from "vitest";
import type { HelpArticle, HelpCatalogue } from "./catalogue/model";
import { searchHelp } from "./search";

const article = (id: string, title: string, description: string, body: string): HelpArticle => ({
  id,
  categoryId: "c",
  title,
  description,
  related: [],
  blocks: [{ type: "p", text: body }],
});

const catalogue: HelpCatalogue = {
  categories: [{ id: "c", title: "C", description: "" }],
  articles: [
    article("title-body", "Paused monitoring", "Stops checks.", "A paused page keeps its history."),
    article("all-three", "Paused page", "Why a page is paused.", "Resume a paused page."),
    article("description", "Archiving", "Archived pages stay paused.", "Restore brings them back."),
    article("body-link", "Schedules", "When checks run.", "See [Paused pages](all-three) for more."),
    article("zebra", "Zebra report", "Report stripes.", "Nothing else."),
    article("alpha", "Alpha report", "Report stripes.", "Nothing else."),
    article("accent", "Été report", "Report stripes.", "Nothing else."),
  ],
};

const run = (query: string) => searchHelp(catalogue, query).map(({ article: a, score }) => [a.id, score]);

describe("searchHelp", () => {
  it.each<[string, [string, number][]]>([
    // Title 5, description 3, body 1: all three 9, title and body 6.
    ["PAUSED", [["all-three", 9], ["title-body", 6], ["description", 3], ["body-link", 1]]],
    ["paused page", [["all-three", 18], ["title-body", 7], ["description", 6], ["body-link", 2]]],
    // A repeated term counts each time.
    ["paused paused", [["all-three", 18], ["title-body", 12], ["description", 6], ["body-link", 2]]],
    // Every term must occur somewhere in the article.
    ["  paused\t\nrestore ", [["description", 4]]],
    ["paused zzz", []],
    ["", []],
    [" \t ", []],
    // Links count by their text, never by the article id they point to.
    ["all-three", []],
  ])("%j", (query, expected) => {
    expect(run(query)).toEqual(expected);
  });

  it("orders equal scores by title in the user's locale", () => {
    expect(run("stripes").map(([id]) => id)).toEqual(["alpha", "accent", "zebra"]);
  });
});
