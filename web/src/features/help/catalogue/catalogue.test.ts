import { describe, expect, it } from "vitest";
import { load } from "./load";
import { splitInlineLinks, type HelpBlock } from "./model";

const catalogue = load();

const CATEGORY_IDS = [
  "getting-started",
  "monitoring",
  "watchlists",
  "changes",
  "intelligence",
  "geographic",
  "reports",
  "desktop",
  "troubleshooting",
];

// id, category, title, fixed description (null where the wording is ours), related ids in display order.
const ARTICLES: [string, string, string, string | null, string[]][] = [
  ["what-quorvane-does", "getting-started", "What Quorvane does", "Quorvane watches public pages, keeps what they showed, and records a change when a later check is meaningfully different.", ["observation-and-change", "understanding-the-dashboard", "what-intelligence-analyzes"]],
  ["organizations-and-workspaces", "getting-started", "Organizations and workspaces", null, ["signing-in-on-mac", "authentication-problems"]],
  ["adding-companies-and-pages", "getting-started", "Adding companies and monitored pages", "Add a company, attach its website, discover pages, and choose which ones to monitor.", ["how-monitoring-works", "what-watchlists-are"]],
  ["understanding-the-dashboard", "getting-started", "Understanding the Dashboard", "The Dashboard summarizes the last 7 days for the organization you have open.", ["detected-changes", "what-intelligence-analyzes", "report-metrics"]],
  ["how-monitoring-works", "monitoring", "How website monitoring works", "Quorvane checks an enabled page on its schedule and compares the result with the last retained record.", ["check-now", "observation-and-change"]],
  ["check-now", "monitoring", "Check now", null, ["how-monitoring-works", "failed-checks"]],
  ["pausing-and-archiving", "monitoring", "Pausing, resuming, archiving, and restoring", null, ["monitoring-history", "monitoring-paused", "adding-companies-and-pages"]],
  ["monitoring-history", "monitoring", "Monitoring history and evidence retention", "Monitoring Activity and Capture History list each capture.", ["historical-evidence", "failed-checks"]],
  ["failed-checks", "monitoring", "Failed checks and troubleshooting", "A failed check does not keep new evidence. The attempt row explains what went wrong, and Retry asks for another check.", ["checks-failing", "check-now", "monitoring-history"]],
  ["what-watchlists-are", "watchlists", "What Watchlists are", "A watchlist is a named collection of companies in this workspace. It does not monitor pages by itself.", ["watchlists-and-companies", "creating-watchlists", "pages-and-watchlists"]],
  ["watchlists-and-companies", "watchlists", "How Watchlists differ from Companies", "A company is what you monitor. A watchlist only groups companies that already exist.", ["what-watchlists-are", "adding-companies-and-pages", "pages-and-watchlists"]],
  ["creating-watchlists", "watchlists", "Creating and organizing Watchlists", "Create a watchlist with a name and an optional description, then add companies from this workspace.", ["what-watchlists-are", "watchlists-and-companies"]],
  ["pages-and-watchlists", "watchlists", "How monitored pages relate to Watchlists", "Pages stay on the company. A watchlist follows those companies and does not choose pages of its own.", ["adding-companies-and-pages", "what-watchlists-are", "how-monitoring-works"]],
  ["detected-changes", "changes", "Understanding detected changes", "A change is a retained, meaningful difference between two observations of the same page.", ["observation-and-change", "comparing-versions", "what-intelligence-analyzes"]],
  ["observation-and-change", "changes", "Observation versus change", "An observation is what the page showed. A change is the meaningful difference between two observations.", ["what-quorvane-does", "historical-evidence", "observed-and-interpreted"]],
  ["historical-evidence", "changes", "Historical evidence and snapshots", "Each retained observation can be opened as a screenshot and downloaded as text, HTML, an extraction, or a package.", ["comparing-versions", "monitoring-history"]],
  ["comparing-versions", "changes", "Comparing website versions", "A change shows the previous retained version beside the newer one, including screenshots and the text difference.", ["detected-changes", "historical-evidence", "observation-and-change"]],
  ["what-intelligence-analyzes", "intelligence", "What Intelligence analyzes", "Intelligence reads one factual change and describes what it appears to mean. It does not look beyond the evidence for that change.", ["observed-and-interpreted", "intelligence-limits", "detected-changes"]],
  ["observed-and-interpreted", "intelligence", "Observed changes versus AI interpretations", "An observed change records the comparison. An AI interpretation suggests why it may matter, and it is marked as an interpretation.", ["what-intelligence-analyzes", "significance-and-confidence", "observation-and-change"]],
  ["significance-and-confidence", "intelligence", "Significance and confidence", "Importance says how substantial the reading is. Confidence says how firmly that reading fits the evidence.", ["intelligence-limits", "observed-and-interpreted"]],
  ["intelligence-limits", "intelligence", "What Intelligence can and cannot conclude", "Intelligence can describe a supported change and a possible implication. It cannot invent facts, motives, or recommended actions.", ["observed-and-interpreted", "significance-and-confidence"]],
  ["what-geographic-capture-does", "geographic", "What Geographic Capture does", "Geographic Capture requests an extra snapshot of a monitored page from a country you select, on demand or on a schedule.", ["regions-and-capture", "geographic-comparisons"]],
  ["regions-and-capture", "geographic", "Available regions and capture modes", "You choose a country from the list Quorvane offers. There is one capture mode: a verified location in that country.", ["what-geographic-capture-does", "geographic-issues"]],
  ["geographic-comparisons", "geographic", "Geographic comparisons", "Each country keeps its own baseline. Brazil is compared only to earlier Brazil captures, never to ordinary monitoring.", ["comparing-versions", "what-geographic-capture-does", "historical-evidence"]],
  ["report-ranges", "reports", "Report date ranges and company filters", "Reports cover 7, 30, or 90 days, or a custom range, for one company or the whole organization.", ["executive-summaries", "report-metrics", "understanding-the-dashboard"]],
  ["executive-summaries", "reports", "Executive summaries", "The executive summary counts pages, checks, failures, changes, Intelligence findings, and geographic captures for the period.", ["report-metrics", "csv-and-pdf", "report-ranges"]],
  ["csv-and-pdf", "reports", "CSV export and printing to PDF", "Export the current report as CSV, or use Print and choose Save as PDF in the print dialog.", ["executive-summaries", "report-ranges", "report-metrics"]],
  ["report-metrics", "reports", "Understanding report metrics", "Each report count has a specific meaning. Summary totals include rows that the on-screen lists may shorten.", ["executive-summaries", "monitoring-history", "detected-changes"]],
  ["installing-macos", "desktop", "Installing Quorvane for Mac", "Download the disk image, drag Quorvane into Applications, and open it.", ["signing-in-on-mac", "updating-macos"]],
  ["signing-in-on-mac", "desktop", "Signing in and switching organizations", "The Mac app signs in with your Quorvane organization. Switching organizations happens in the browser.", ["automatic-sign-in", "organizations-and-workspaces", "authentication-problems"]],
  ["automatic-sign-in", "desktop", "Automatic sign-in and Keychain behavior", "Automatic sign-in restores the saved session when Quorvane starts. macOS Keychain holds the saved sign-in.", ["signing-in-on-mac", "authentication-problems"]],
  ["updating-macos", "desktop", "Updating the application", "Quorvane for Mac does not update itself. Install a newer disk image from the Download page when one is published.", ["installing-macos", "signing-in-on-mac"]],
  ["checks-failing", "troubleshooting", "Website checks failing", "Read the attempt message, confirm the page is active, and retry after the five-minute wait.", ["failed-checks", "check-now", "monitoring-paused"]],
  ["missing-changes", "troubleshooting", "Missing or delayed changes", "A change appears only after a meaningful difference. The first check, an unchanged check, and a paused page do not create one.", ["observation-and-change", "how-monitoring-works"]],
  ["monitoring-paused", "troubleshooting", "Monitoring paused or unavailable", null, ["pausing-and-archiving"]],
  ["geographic-issues", "troubleshooting", "Geographic Capture issues", null, ["regions-and-capture"]],
  ["authentication-problems", "troubleshooting", "Authentication problems", "Sign in, choose an organization, and on a Mac allow Keychain or use the browser sign-in.", ["organizations-and-workspaces", "automatic-sign-in", "signing-in-on-mac"]],
];

// id, block types in order, inline links (text, target) in order.
const BODIES: [string, string, [string, string][]][] = [
  ["what-quorvane-does", "p p p", [["Observation and change", "observation-and-change"], ["What Intelligence analyzes", "what-intelligence-analyzes"]]],
  ["organizations-and-workspaces", "p p p p", [["Signing in on Mac", "signing-in-on-mac"]]],
  ["adding-companies-and-pages", "h2 ol h2 ol p p", []],
  ["understanding-the-dashboard", "p ul p p", [["Reports", "report-ranges"]]],
  ["how-monitoring-works", "p p p p", [["Pausing, resuming, archiving, and restoring", "pausing-and-archiving"]]],
  ["check-now", "p ul p", []],
  ["pausing-and-archiving", "p ul p p", []],
  ["monitoring-history", "p ul", []],
  ["failed-checks", "p p p", [["Monitoring paused or unavailable", "monitoring-paused"]]],
  ["what-watchlists-are", "p p", []],
  ["watchlists-and-companies", "p p p", []],
  ["creating-watchlists", "ol p", []],
  ["pages-and-watchlists", "p p", []],
  ["detected-changes", "p p p", []],
  ["observation-and-change", "p p p", [["Observed changes versus AI interpretations", "observed-and-interpreted"]]],
  ["historical-evidence", "p p p", [["Geographic comparisons", "geographic-comparisons"]]],
  ["comparing-versions", "p p p", []],
  ["what-intelligence-analyzes", "p p p", []],
  ["observed-and-interpreted", "p p p", []],
  ["significance-and-confidence", "p p p", []],
  ["intelligence-limits", "p p p", []],
  ["what-geographic-capture-does", "p p p", []],
  ["regions-and-capture", "p p p", []],
  ["geographic-comparisons", "p p p", []],
  ["report-ranges", "p p p", []],
  ["executive-summaries", "p p p", []],
  ["csv-and-pdf", "p p p", []],
  ["report-metrics", "ul p", []],
  ["installing-macos", "ol p", []],
  ["signing-in-on-mac", "p p p", []],
  ["automatic-sign-in", "p p p", []],
  ["updating-macos", "p p p", []],
  ["checks-failing", "ol p", []],
  ["missing-changes", "ul p", []],
  ["monitoring-paused", "p p", []],
  ["geographic-issues", "ul p", []],
  ["authentication-problems", "p p p", []],
];

const linkTexts = (block: HelpBlock): string[] =>
  block.type === "h2" ? [] : block.type === "p" ? [block.text] : [...block.items];

describe("help catalogue", () => {
  it("lists the categories in display order, with unique ids", () => {
    expect(catalogue.categories.map((category) => category.id)).toEqual(CATEGORY_IDS);
  });

  it("lists the articles in catalogue order with their categories, titles and related lists", () => {
    expect(catalogue.articles.map((a) => [a.id, a.categoryId, a.title, a.related])).toEqual(
      ARTICLES.map(([id, category, title, _description, related]) => [id, category, title, related]),
    );
    expect(new Set(catalogue.articles.map((a) => a.id)).size).toBe(catalogue.articles.length);
  });

  it("keeps every fixed description word for word", () => {
    const byId = new Map(catalogue.articles.map((a) => [a.id, a]));
    for (const [id, _category, _title, description] of ARTICLES) {
      const article = byId.get(id)!;
      expect(article.description.trim(), id).not.toBe("");
      if (description !== null) expect(article.description, id).toBe(description);
    }
    expect(byId.get("check-now")!.description).toMatch(
      /^An administrator can request a check before the next scheduled one\. \S/,
    );
    expect(byId.get("pausing-and-archiving")!.description).toMatch(
      /\S Archive keeps the history off the active list\. Restore does not start monitoring again\.$/,
    );
  });

  it("builds every body from the given blocks with the given inline links", () => {
    expect(
      catalogue.articles.map((a) => {
        const links = a.blocks
          .flatMap(linkTexts)
          .flatMap(splitInlineLinks)
          .flatMap((part) => (part.kind === "link" ? [[part.text, part.articleId]] : []));
        return [a.id, a.blocks.map((block) => block.type).join(" "), links];
      }),
    ).toEqual(BODIES);
  });

  it("names only existing entries from categories, related lists and inline links", () => {
    const categories = new Set(catalogue.categories.map((category) => category.id));
    const articles = new Set(catalogue.articles.map((a) => a.id));
    for (const article of catalogue.articles) {
      expect(categories.has(article.categoryId), article.id).toBe(true);
      for (const id of article.related) expect(articles.has(id), `${article.id} related ${id}`).toBe(true);
      for (const part of article.blocks.flatMap(linkTexts).flatMap(splitInlineLinks)) {
        if (part.kind === "link") expect(articles.has(part.articleId), `${article.id} links ${part.articleId}`).toBe(true);
      }
    }
  });

  it("writes every block with text, and headings without link syntax", () => {
    for (const article of catalogue.articles) {
      for (const block of article.blocks) {
        if (block.type === "h2") expect(block.text, article.id).not.toMatch(/\[|\]\(/);
        const texts = block.type === "p" || block.type === "h2" ? [block.text] : block.items;
        expect(texts.length, article.id).toBeGreaterThan(0);
        for (const text of texts) expect(text.trim(), article.id).not.toBe("");
      }
    }
  });
});
