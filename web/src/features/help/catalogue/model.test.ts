import { describe, expect, it } from "vitest";
import { articleBodyText, splitInlineLinks, type HelpArticle } from "./model";

describe("splitInlineLinks", () => {
  it.each([
    ["", [{ kind: "text", text: "" }]],
    ["Plain words only.", [{ kind: "text", text: "Plain words only." }]],
    ["[Check now](check-now)", [{ kind: "link", text: "Check now", articleId: "check-now" }]],
    [
      "See [A](a) and [B](b).",
      [
        { kind: "text", text: "See " },
        { kind: "link", text: "A", articleId: "a" },
        { kind: "text", text: " and " },
        { kind: "link", text: "B", articleId: "b" },
        { kind: "text", text: "." },
      ],
    ],
    [
      "[A](a)[B](b)",
      [
        { kind: "link", text: "A", articleId: "a" },
        { kind: "link", text: "B", articleId: "b" },
      ],
    ],
    // Not links: empty text or id, missing closing parenthesis, brackets alone.
    ["[](a) [A]() [A] (a) [A](a", [{ kind: "text", text: "[](a) [A]() [A] (a) [A](a" }]],
    ["[x [A](a)", [{ kind: "link", text: "x [A", articleId: "a" }]],
  ])("%j", (text, parts) => {
    expect(splitInlineLinks(text)).toEqual(parts);
  });
});

describe("articleBodyText", () => {
  it("joins blocks and list items by line feeds and keeps only link texts", () => {
    const article: HelpArticle = {
      id: "x",
      categoryId: "c",
      title: "T",
      description: "D",
      related: [],
      blocks: [
        { type: "h2", text: "Heading [kept](as-is)" },
        { type: "p", text: "See [Check now](check-now) first." },
        { type: "ul", items: ["one", "[two](two-id)"] },
        { type: "ol", items: ["three"] },
      ],
    };
    expect(articleBodyText(article)).toBe("Heading [kept](as-is)\nSee Check now first.\none\ntwo\nthree");
  });
});
