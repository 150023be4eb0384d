export interface HelpCategory {
  readonly id: string;
  readonly title: string;
  readonly description: string;
}

export type HelpBlock =
  | { readonly type: "p"; readonly text: string }
  | { readonly type: "h2"; readonly text: string }
  | { readonly type: "ul"; readonly items: readonly string[] }
  | { readonly type: "ol"; readonly items: readonly string[] };

export interface HelpArticle {
  readonly id: string;
  readonly categoryId: string;
  readonly title: string;
  readonly description: string;
  readonly related: readonly string[];
  readonly blocks: readonly HelpBlock[];
}

export interface HelpCatalogue {
  readonly categories: readonly HelpCategory[];
  readonly articles: readonly HelpArticle[];
}

export type InlinePart = { kind: "text"; text: string } | { kind: "link"; text: string; articleId: string };

// "[text](article-id)": the text holds no "]" and the id no ")".
const INLINE_LINK = /\[([^\]]+)\]\(([^)]+)\)/g;

/** Splits prose into plain text and links to other articles, in reading order. */
export function splitInlineLinks(text: string): InlinePart[] {
  const parts: InlinePart[] = [];
  let last = 0;
  for (const match of text.matchAll(INLINE_LINK)) {
    if (match.index > last) parts.push({ kind: "text", text: text.slice(last, match.index) });
    parts.push({ kind: "link", text: match[1]!, articleId: match[2]! });
    last = match.index + match[0].length;
  }
  if (last < text.length || parts.length === 0) parts.push({ kind: "text", text: text.slice(last) });
  return parts;
}

/** Prose with every inline link reduced to its text. */
export function plainText(text: string): string {
  return splitInlineLinks(text)
    .map((part) => part.text)
    .join("");
}

/** The article body as searchable text: one line per paragraph, heading or list item. */
export function articleBodyText(article: HelpArticle): string {
  return article.blocks
    .map((block) => {
      switch (block.type) {
        case "h2":
          return block.text;
        case "p":
          return plainText(block.text);
        case "ul":
        case "ol":
          return block.items.map(plainText).join("\n");
      }
    })
    .join("\n");
}
