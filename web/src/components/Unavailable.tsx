/** Stands in for a screen that this build does not offer yet. */
export function Unavailable({ title }: { title: string }) {
  return (
    <section className="unavailable-screen">
      <header className="page-head">
        <div>
          <h1>{title}</h1>
        </div>
      </header>
      <div className="company-state" role="status">
        This screen is not available yet.
      </div>
    </section>
  );
}
