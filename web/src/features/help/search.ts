import type { HelpArticle, HelpCatalogue } from "./catalogue/model";
import { articleBodyText } from "./catalogue/model";

export interface HelpSearchResult {
  article: HelpArticle;
  score: number;
}

const TITLE_WEIGHT = 5;
const DESCRIPTION_WEIGHT = 3;
const BODY_WEIGHT = 1;

export function searchTerms(query: string): string[] {
  return query
    .toLowerCase()
    .split(/\s+/)
    .filter((term) => term !== "");
}

let titleCollator: Intl.Collator | null = null;
// Built on first search, in the user's locale.
const compareTitles = (a: string, b: string) => (titleCollator ??= new Intl.Collator()).compare(a, b);

/** Articles holding every term of the query, best first; equal scores by title. */
export function searchHelp(catalogue: HelpCatalogue, query: string): HelpSearchResult[] {
  const terms = searchTerms(query);
  if (terms.length === 0) return [];
  const results: HelpSearchResult[] = [];
  for (const article of catalogue.articles) {
    const title = article.title.toLowerCase();
    const description = article.description.toLowerCase();
    const body = articleBodyText(article).toLowerCase();
    let score = 0;
    let matchesAll = true;
    for (const term of terms) {
      const termScore =
        (title.includes(term) ? TITLE_WEIGHT : 0) +
        (description.includes(term) ? DESCRIPTION_WEIGHT : 0) +
        (body.includes(term) ? BODY_WEIGHT : 0);
      if (termScore === 0) {
        matchesAll = false;
        break;
      }
      score += termScore;
    }
    if (matchesAll) results.push({ article, score });
  }
  return results.sort((a, b) => b.score - a.score || compareTitles(a.article.title, b.article.title));
}
