import { AutomaticSignIn } from "../../auth";
import { NotificationPreferencesPanel } from "./NotificationPreferencesPanel";

export type SettingsTab = "account" | "organization" | "notifications";

const TABS: readonly [SettingsTab, string][] = [
  ["account", "My Account"],
  ["organization", "Organization"],
  ["notifications", "Notifications"],
];

export function currentSettingsTab(search: string): SettingsTab {
  const tab = new URLSearchParams(search.startsWith("?") ? search.slice(1) : search).get("tab");
  return tab === "organization" || tab === "notifications" ? tab : "account";
}

export interface SettingsScreenProps {
  search: string;
  busy: boolean;
  message: string | null;
  automaticSignIn: boolean;
  backgroundRunning: boolean;
  backgroundSupported: boolean;
  nativeNotificationsSupported: boolean;
  platform: string;
  onAutomaticSignIn: (enabled: boolean) => void;
  onBackgroundRunning: (enabled: boolean) => void;
  onTab: (tab: SettingsTab) => void;
  onSwitch: () => void;
  onSignOut: () => void;
}

export function SettingsScreen(props: SettingsScreenProps) {
  const tab = currentSettingsTab(props.search);
  return (
    <section className="settings-screen">
      <header className="page-head">
        <div>
          <h1>Settings</h1>
          <p>Choose the organization this desktop opens and the notifications you receive.</p>
        </div>
      </header>
      <nav className="settings-tabs" aria-label="Settings sections">
        {TABS.map(([id, label]) => (
          <button
            key={id}
            type="button"
            className={id === tab ? "settings-tab is-active" : "settings-tab"}
            aria-current={id === tab ? "page" : undefined}
            onClick={() => props.onTab(id)}
          >
            {label}
          </button>
        ))}
      </nav>
      <div className="settings-panel">
        {props.message && (
          <p className="company-state" role="status">
            {props.message}
          </p>
        )}
        {tab === "account" && (
          <section className="panel">
            <div className="panel-head">
              <h2>My Account</h2>
            </div>
            <p>This Windows desktop keeps its own sign-in. Profile changes stay on the Quorvane website.</p>
            <AutomaticSignIn checked={props.automaticSignIn} disabled={props.busy} onChange={props.onAutomaticSignIn} />
            <div className="account">
              <button type="button" className="quiet-button" disabled={props.busy} onClick={props.onSignOut}>
                Sign out
              </button>
            </div>
          </section>
        )}
        {tab === "organization" && (
          <section className="panel">
            <div className="panel-head">
              <h2>Organization</h2>
            </div>
            <p>
              Switching organizations changes the workspace data this desktop shows. The choice happens in your
              browser.
            </p>
            <div className="account">
              <button type="button" className="primary-button" disabled={props.busy} onClick={props.onSwitch}>
                {props.busy ? "Waiting for the browser…" : "Switch organization"}
              </button>
              <button type="button" className="quiet-button" disabled={props.busy} onClick={props.onSignOut}>
                Sign out
              </button>
            </div>
          </section>
        )}
        {tab === "notifications" && (
          <div className="settings-notifications">
            <NotificationPreferencesPanel />
            <section className="panel notice-card">
              <div className="notice-card-head panel-head">
                <h2>Browser notifications</h2>
              </div>
              <p>Browser notifications stay on the Quorvane website. This desktop app does not register for Web Push.</p>
            </section>
          </div>
        )}
      </div>
    </section>
  );
}
