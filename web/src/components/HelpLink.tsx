import { helpArticlePath } from "../lib/screenPaths";

/** A link into the help center; the document link handler keeps the click in the page. */
export function HelpLink({ articleId, children }: { articleId: string; children: React.ReactNode }) {
  return (
    <a className="help-link" href={helpArticlePath(articleId)}>
      {children}
    </a>
  );
}
