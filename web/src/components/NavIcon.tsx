// Functions, not elements: the drawings are made when an icon renders, not when the module loads.
const DRAWINGS = {
  dashboard: () => (
    <>
      <rect x="2" y="2" width="5" height="5" rx="1" />
      <rect x="9" y="2" width="5" height="5" rx="1" />
      <rect x="2" y="9" width="5" height="5" rx="1" />
      <rect x="9" y="9" width="5" height="5" rx="1" />
    </>
  ),
  companies: () => (
    <>
      <path d="M2 4.5V13h12V5.5H8L6.5 3.5H2z" />
      <path d="M5 8.5h6M5 10.5h4" />
    </>
  ),
  watchlists: () => <path d="M3 4h10M3 8h10M3 12h6" />,
  changes: () => (
    <>
      <path d="M2 12l3.5-4 3 2.5L13 4.5" />
      <path d="M10 4.5h3v3" />
    </>
  ),
  intelligence: () => <path d="M8 1.8l1.85 3.9 4.25.55-3.1 2.95.8 4.2L8 11.35 4.2 13.4l.8-4.2-3.1-2.95 4.25-.55z" />,
  reports: () => (
    <>
      <path d="M4 1.8h5.5L12.5 5v9.2H4z" />
      <path d="M9.5 1.8V5h3" />
    </>
  ),
  pages: () => (
    <>
      <path d="M4 1.8h5.5L12.5 5v9.2H4z" />
      <path d="M9.5 1.8V5h3M6 8.5h4.5M6 11h4.5" />
    </>
  ),
  activity: () => (
    <>
      <circle cx="8" cy="8" r="6" />
      <path d="M8 4.5V8l2.5 1.8" />
    </>
  ),
  settings: () => (
    <>
      <circle cx="8" cy="8" r="2.6" />
      <path d="M8 1.5v2M8 12.5v2M1.5 8h2M12.5 8h2M3.4 3.4l1.4 1.4M11.2 11.2l1.4 1.4M3.4 12.6l1.4-1.4M11.2 4.8l1.4-1.4" />
    </>
  ),
  help: () => (
    <>
      <circle cx="8" cy="8" r="6" />
      <path d="M6.3 6.2a1.8 1.8 0 1 1 2.4 1.7c-.5.2-.7.6-.7 1.1v.4" />
      <path d="M8 11.3v.2" />
    </>
  ),
} satisfies Record<string, () => React.ReactNode>;

/** Line drawing of a section, stroked in the current text colour. */
export function NavIcon({ name }: { name: string }) {
  return (
    <svg className="nav-icon" viewBox="0 0 16 16" aria-hidden="true" focusable="false">
      {(Object.hasOwn(DRAWINGS, name) ? DRAWINGS[name as keyof typeof DRAWINGS] : DRAWINGS.dashboard)()}
    </svg>
  );
}
