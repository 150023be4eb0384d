import { useEffect, useState } from "react";
import {
  loadNotificationPreferences,
  PREFERENCES_LOAD_FAILED,
  PREFERENCES_SAVE_FAILED,
  saveNotificationPreferences,
  type NotificationPreferences,
} from "../api/notificationPreferences";

const CHOICES: readonly [keyof NotificationPreferences, string][] = [
  ["changes", "Meaningful website changes"],
  ["intelligence", "Quorvane Intelligence findings"],
];

export function NotificationPreferencesPanel() {
  const [choice, setChoice] = useState<NotificationPreferences>({ changes: false, intelligence: false });
  const [status, setStatus] = useState("Loading notification preferences.");
  const [ready, setReady] = useState(false);

  useEffect(() => {
    const controller = new AbortController();
    loadNotificationPreferences(controller.signal).then(
      (loaded) => {
        if (controller.signal.aborted) return;
        setChoice(loaded);
        setStatus("");
        setReady(true);
      },
      (error: unknown) => {
        if (controller.signal.aborted) return;
        setStatus(error instanceof Error ? error.message : PREFERENCES_LOAD_FAILED);
      },
    );
    return () => controller.abort();
  }, []);

  const change = (key: keyof NotificationPreferences, on: boolean) => {
    const previous = choice;
    const next = { ...choice, [key]: on };
    setChoice(next);
    setReady(false);
    saveNotificationPreferences(next)
      .then(
        (ok) => {
          if (ok) {
            setStatus("Email preferences saved. In-app notifications stay on.");
          } else {
            setChoice(previous);
            setStatus(PREFERENCES_SAVE_FAILED);
          }
        },
        () => {
          setChoice(previous);
          setStatus(PREFERENCES_SAVE_FAILED);
        },
      )
      .finally(() => setReady(true));
  };

  return (
    <section className="panel notice-card">
      <div className="notice-card-head panel-head">
        <h2>Email notifications</h2>
      </div>
      <p>
        Choose what Quorvane emails you. In-app notifications stay on, and email stays off until you turn a choice on.
      </p>
      {status !== "" && (
        <p className="notice-status" role="status">
          {status}
        </p>
      )}
      <fieldset className="preference-choices" disabled={!ready}>
        <legend className="visually-hidden">Email notifications</legend>
        {CHOICES.map(([key, label]) => (
          <label key={key} className="preference-row">
            <span>{label}</span>
            <input
              type="checkbox"
              role="switch"
              className="switch"
              checked={choice[key]}
              disabled={!ready}
              onChange={(event) => change(key, event.target.checked)}
            />
          </label>
        ))}
      </fieldset>
    </section>
  );
}
