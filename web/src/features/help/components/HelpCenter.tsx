import {
  useEffect,
  useMemo,
  useRef,
  useState,
  type FormEvent,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
} from "react";
import { moveFocus } from "../../../components/moveFocus";
import { helpArticlePath, helpPath, readHelpQuery } from "../../../lib/screenPaths";
import { load } from "../catalogue/load";
import { splitInlineLinks, type HelpArticle, type HelpBlock, type HelpCatalogue, type HelpCategory } from "../catalogue/model";
import { searchHelp } from "../search";

export interface HelpCenterProps {
  /** The decoded article id of /help/<id>, or undefined for the list and results. */
  articleId?: string | undefined;
  /** The route's query string, with or without its leading "?". */
  search: string;
  /** A live search replaces the route it refines rather than adding to it. */
  navigate: (path: string, mode?: "push" | "replace") => void;
  catalogue?: HelpCatalogue;
}

const RESULTS_ID = "help-results";
const HEADING = "Help & Support";
const DEFAULT_LINE = "Documentation for the Quorvane workspace you have open.";

type Navigate = (path: string) => void;

/** Every help link: its path as href, and any click stays inside the help center. */
function HelpAnchor({ to, navigate, children, ...rest }: { to: string; navigate: Navigate; children: ReactNode } & {
  "data-help-entry"?: boolean;
  onKeyDown?: (event: KeyboardEvent<HTMLAnchorElement>) => void;
}) {
  const onClick = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    navigate(to);
  };
  return (
    <a href={to} onClick={onClick} {...rest}>
      {children}
    </a>
  );
}

function focusFirstResult() {
  const first = document.getElementById(RESULTS_ID)?.querySelector<HTMLAnchorElement>("a[href]");
  if (!first) return false;
  moveFocus(first);
  return true;
}

// Arrow keys walk the entries of one list and stop at either end.
function moveWithinList(event: KeyboardEvent<HTMLAnchorElement>) {
  const step = event.key === "ArrowDown" ? 1 : event.key === "ArrowUp" ? -1 : 0;
  if (step === 0) return;
  const list = event.currentTarget.closest(".help-list");
  if (!list) return;
  const links = [...list.querySelectorAll<HTMLAnchorElement>("a[data-help-entry]")];
  const next = links[links.indexOf(event.currentTarget) + step];
  if (!next) return;
  event.preventDefault();
  moveFocus(next);
}

function Entry({
  article,
  to,
  kicker,
  navigate,
}: {
  article: HelpArticle;
  to: string;
  kicker?: string | undefined;
  navigate: Navigate;
}) {
  return (
    <li className="help-entry">
      <HelpAnchor to={to} navigate={navigate} data-help-entry onKeyDown={moveWithinList}>
        {article.title}
      </HelpAnchor>
      <p>
        {kicker !== undefined && <span className="help-kicker">{kicker}</span>}
        {article.description}
      </p>
    </li>
  );
}

function countLine(count: number): string {
  if (count === 0) return "No articles match that search.";
  return `${count} ${count === 1 ? "article" : "articles"}`;
}

function SearchResults({ catalogue, query, navigate }: { catalogue: HelpCatalogue; query: string; navigate: Navigate }) {
  const results = useMemo(() => searchHelp(catalogue, query), [catalogue, query]);
  const categoryTitles = useMemo(
    () => new Map(catalogue.categories.map((category) => [category.id, category.title])),
    [catalogue],
  );
  return (
    <>
      <p className="help-count" role="status">
        {countLine(results.length)}
      </p>
      {results.length > 0 && (
        <ul className="help-list">
          {results.map(({ article }) => (
            <Entry
              key={article.id}
              article={article}
              to={helpArticlePath(article.id, query)}
              kicker={categoryTitles.get(article.categoryId)}
              navigate={navigate}
            />
          ))}
        </ul>
      )}
    </>
  );
}

function CategorySection({
  category,
  articles,
  navigate,
}: {
  category: HelpCategory;
  articles: readonly HelpArticle[];
  navigate: Navigate;
}) {
  const headingId = `help-category-${category.id}`;
  return (
    <section className="help-category" aria-labelledby={headingId}>
      <h2 id={headingId}>{category.title}</h2>
      <p>{category.description}</p>
      <ul className="help-list">
        {articles
          .filter((article) => article.categoryId === category.id)
          .map((article) => (
            <Entry key={article.id} article={article} to={helpArticlePath(article.id)} navigate={navigate} />
          ))}
      </ul>
    </section>
  );
}

function Topics({ catalogue, categoryId, navigate }: { catalogue: HelpCatalogue; categoryId: string; navigate: Navigate }) {
  const chosen = catalogue.categories.find((category) => category.id === categoryId);
  if (chosen) {
    return (
      <>
        <p className="help-count">
          <HelpAnchor to="/help" navigate={navigate}>
            All topics
          </HelpAnchor>
        </p>
        <CategorySection category={chosen} articles={catalogue.articles} navigate={navigate} />
      </>
    );
  }
  return (
    <>
      {catalogue.categories.map((category) => (
        <CategorySection key={category.id} category={category} articles={catalogue.articles} navigate={navigate} />
      ))}
    </>
  );
}

function Prose({ text, navigate }: { text: string; navigate: Navigate }) {
  return (
    <>
      {splitInlineLinks(text).map((part, index) =>
        part.kind === "link" ? (
          <HelpAnchor key={index} to={helpArticlePath(part.articleId)} navigate={navigate}>
            {part.text}
          </HelpAnchor>
        ) : (
          part.text
        ),
      )}
    </>
  );
}

function Block({ block, navigate }: { block: HelpBlock; navigate: Navigate }) {
  switch (block.type) {
    case "h2":
      return <h2>{block.text}</h2>;
    case "p":
      return (
        <p>
          <Prose text={block.text} navigate={navigate} />
        </p>
      );
    case "ul":
    case "ol": {
      const items = block.items.map((item, index) => (
        <li key={index}>
          <Prose text={item} navigate={navigate} />
        </li>
      ));
      return block.type === "ul" ? <ul>{items}</ul> : <ol>{items}</ol>;
    }
  }
}

function ArticleView({
  catalogue,
  article,
  query,
  navigate,
}: {
  catalogue: HelpCatalogue;
  article: HelpArticle;
  query: string;
  navigate: Navigate;
}) {
  const category = catalogue.categories.find((entry) => entry.id === article.categoryId);
  const related = article.related.flatMap((id) => catalogue.articles.find((entry) => entry.id === id) ?? []);
  const hasQuery = query !== "";
  return (
    <article className="help-article">
      <nav aria-label="Breadcrumb" className="help-breadcrumb">
        <ol>
          <li>
            <HelpAnchor to={hasQuery ? helpPath(query) : "/help"} navigate={navigate}>
              {HEADING}
            </HelpAnchor>
          </li>
          {category && (
            <li>
              <HelpAnchor to={helpPath(undefined, category.id)} navigate={navigate}>
                {category.title}
              </HelpAnchor>
            </li>
          )}
          <li>
            <span aria-current="page">{article.title}</span>
          </li>
        </ol>
      </nav>
      {hasQuery && (
        <p className="help-back">
          <HelpAnchor to={helpPath(query)} navigate={navigate}>
            Back to results
          </HelpAnchor>
        </p>
      )}
      <div className="help-prose">
        {article.blocks.map((block, index) => (
          <Block key={index} block={block} navigate={navigate} />
        ))}
      </div>
      {related.length > 0 && (
        <section className="help-related" aria-labelledby="help-related-heading">
          <h2 id="help-related-heading">Related</h2>
          <ul>
            {related.map((entry) => (
              <li key={entry.id}>
                <HelpAnchor to={helpArticlePath(entry.id, hasQuery ? query : undefined)} navigate={navigate}>
                  {entry.title}
                </HelpAnchor>
              </li>
            ))}
          </ul>
        </section>
      )}
    </article>
  );
}

/** The help center: topics, search results, and one article at a time, all following the route. */
export function HelpCenter({ articleId, search, navigate, catalogue: given }: HelpCenterProps) {
  const catalogue = given ?? load();
  const { q, category } = readHelpQuery(search);
  const inArticle = articleId !== undefined;
  const article = inArticle ? catalogue.articles.find((entry) => entry.id === articleId) : undefined;

  // Inside an article the box keeps its own text until Enter; a new route query or article starts it over.
  const [draft, setDraft] = useState({ q, articleId, text: q });
  if (draft.q !== q || draft.articleId !== articleId) setDraft({ q, articleId, text: q });

  const headingRef = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    if (articleId !== undefined && headingRef.current) moveFocus(headingRef.current);
  }, [articleId]);

  const boxText = inArticle ? draft.text : q;
  const onChange = (text: string) => {
    if (inArticle) setDraft({ q, articleId, text });
    else navigate(helpPath(text), "replace");
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      navigate("/help");
    } else if (event.key === "ArrowDown") {
      if (focusFirstResult()) event.preventDefault();
    }
  };
  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (inArticle) navigate(helpPath(draft.text));
  };

  let body: ReactNode;
  if (inArticle && !article) {
    body = (
      <div className="help-missing">
        <p>This article is not available.</p>
        <p>
          <HelpAnchor to="/help" navigate={navigate}>
            Back to Help &amp; Support
          </HelpAnchor>
        </p>
      </div>
    );
  } else if (article) {
    body = <ArticleView catalogue={catalogue} article={article} query={q.trim()} navigate={navigate} />;
  } else {
    body = (
      <div id={RESULTS_ID} className="help-results">
        {q.trim() !== "" ? (
          <SearchResults catalogue={catalogue} query={q} navigate={navigate} />
        ) : (
          <Topics catalogue={catalogue} categoryId={category} navigate={navigate} />
        )}
      </div>
    );
  }

  return (
    <section className="help-center">
      <header className="page-head help-head">
        <div>
          <h1 ref={headingRef} tabIndex={-1}>
            {article?.title ?? HEADING}
          </h1>
          <p>{article?.description ?? DEFAULT_LINE}</p>
        </div>
      </header>
      <form className="help-search" role="search" onSubmit={onSubmit}>
        <label htmlFor="help-search-input">Search help</label>
        <input
          id="help-search-input"
          type="search"
          placeholder="Search articles"
          autoComplete="off"
          aria-controls={inArticle ? undefined : RESULTS_ID}
          value={boxText}
          onChange={(event) => onChange(event.target.value)}
          onKeyDown={onKeyDown}
        />
      </form>
      {body}
    </section>
  );
}
