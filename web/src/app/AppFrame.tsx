import { useEffect, useState, type ReactNode } from "react";
import { NotificationBell } from "../features/notifications/components/NotificationBell";
import { heroUrl as defaultHeroUrl, logoLightUrl } from "../lib/assets";
import type { SectionId } from "../lib/inPageRoutes";
import { NavIcon } from "../components/NavIcon";

type NavEntry = readonly [SectionId, string];

const PRIMARY: readonly NavEntry[] = [
  ["dashboard", "Dashboard"],
  ["companies", "Companies"],
  ["watchlists", "Watchlists"],
  ["changes", "Changes"],
  ["intelligence", "Intelligence"],
  ["reports", "Reports"],
];
const WORKSPACE: readonly NavEntry[] = [
  ["pages", "Monitored Pages"],
  ["activity", "Monitoring Activity"],
  ["settings", "Settings"],
];
const SUPPORT: readonly NavEntry[] = [["help", "Help & Support"]];

/** The hero picture's address once it can be shown: directly, or as a blob when the image load fails. */
export function useHeroPicture(address: string): string | null {
  const [shown, setShown] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    let objectUrl: string | null = null;
    setShown(null);
    const image = new Image();
    image.onload = () => {
      if (live) setShown(address);
    };
    image.onerror = () => {
      fetch(address)
        .then((response) => {
          if (!response.ok) throw new Error("hero");
          return response.arrayBuffer();
        })
        .then((bytes) => {
          if (!live) return;
          objectUrl = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
          setShown(objectUrl);
        })
        .catch(() => undefined);
    };
    image.src = address;
    return () => {
      live = false;
      image.onload = null;
      image.onerror = null;
      if (objectUrl) URL.revokeObjectURL(objectUrl);
    };
  }, [address]);
  return shown;
}

interface AppFrameProps {
  section: SectionId;
  onSection: (section: SectionId) => void;
  account: ReactNode;
  onOpen: (path: string) => void;
  children: ReactNode;
  heroUrl?: string;
}

function NavGroup({
  label,
  entries,
  section,
  onSection,
  className = "nav",
}: {
  label: string;
  entries: readonly NavEntry[];
  section: SectionId;
  onSection: (section: SectionId) => void;
  className?: string;
}) {
  return (
    <nav className={className} aria-label={label}>
      {entries.map(([id, text]) => (
        <button
          key={id}
          type="button"
          className="nav-button"
          aria-current={id === section ? "page" : undefined}
          onClick={() => onSection(id)}
        >
          <NavIcon name={id} />
          <span>{text}</span>
        </button>
      ))}
    </nav>
  );
}

export function AppFrame({ section, onSection, account, onOpen, children, heroUrl = defaultHeroUrl }: AppFrameProps) {
  const hero = useHeroPicture(heroUrl);
  return (
    <div className="frame" style={hero ? { backgroundImage: `url("${hero}")` } : undefined}>
      <header className="lockup">
        <span className="lockup-logo">
          <img src={logoLightUrl} alt="Quorvane" />
        </span>
        <p className="tagline">
          The web changes.
          <br />
          Quorvane remembers.
        </p>
        <div className="lockup-tools">
          <NotificationBell onOpen={onOpen} />
          {account}
        </div>
      </header>
      <div className="window">
        <aside className="sidebar">
          <NavGroup label="Primary" entries={PRIMARY} section={section} onSection={onSection} />
          <p className="nav-label" aria-hidden="true">
            Workspace
          </p>
          <NavGroup label="Workspace" entries={WORKSPACE} section={section} onSection={onSection} />
          <NavGroup
            label="Support"
            entries={SUPPORT}
            section={section}
            onSection={onSection}
            className="nav nav-support"
          />
        </aside>
        <main className="workspace">{children}</main>
      </div>
    </div>
  );
}
