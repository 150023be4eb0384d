import type { FormEvent } from "react";
import { useDialogFocus } from "../../../components/useDialogFocus";
import type { Company } from "../../companies";
import {
  canSubmitSchedule,
  FREQUENCY_LABELS,
  SCHEDULE_NAME_MAX,
  SECTION_LABELS,
  timeZoneChoices,
  withAllCompanies,
  withCompany,
  withRecipient,
  withSection,
} from "../api/scheduleForm";
import { FREQUENCIES, SECTIONS, type DigestMember, type Frequency, type ScheduleForm } from "../api/scheduleRecords";

export interface ScheduleEditorProps {
  form: ScheduleForm;
  /** The person's choice to edit a schedule, while one is edited: the editor comes into view and takes the focus. */
  editing: object | null;
  saving: boolean;
  companies: readonly Company[];
  members: readonly DigestMember[];
  onChange: (form: ScheduleForm) => void;
  onSubmit: () => void;
  onCancel: () => void;
}

/** The form that creates a schedule or edits one. */
export function ScheduleEditor({ form, editing, saving, companies, members, onChange, onSubmit, onCancel }: ScheduleEditorProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (canSubmitSchedule(form, saving)) onSubmit();
  };
  const allCompanies = form.companyIds === null;
  const focus = useDialogFocus<HTMLFormElement>(null, { opening: editing });
  return (
    <form ref={focus.ref} tabIndex={-1} className="schedule-editor" onSubmit={submit} aria-labelledby="schedule-editor-heading">
      <h3 id="schedule-editor-heading">{editing !== null ? "Edit schedule" : "New schedule"}</h3>
      <label>
        Name
        <input
          type="text"
          required
          maxLength={SCHEDULE_NAME_MAX}
          value={form.name}
          onChange={(event) => onChange({ ...form, name: event.target.value })}
        />
      </label>
      <label>
        Frequency
        <select value={form.frequency} onChange={(event) => onChange({ ...form, frequency: event.target.value as Frequency })}>
          {FREQUENCIES.map((frequency) => (
            <option key={frequency} value={frequency}>
              {FREQUENCY_LABELS[frequency]}
            </option>
          ))}
        </select>
      </label>
      <label>
        Time zone
        <select value={form.timeZone} onChange={(event) => onChange({ ...form, timeZone: event.target.value })}>
          {timeZoneChoices(form.timeZone).map((zone) => (
            <option key={zone} value={zone}>
              {zone}
            </option>
          ))}
        </select>
      </label>
      <fieldset className="schedule-sections">
        <legend>Companies</legend>
        <label className="schedule-check">
          <input
            type="checkbox"
            checked={allCompanies}
            onChange={(event) => onChange(withAllCompanies(form, event.target.checked, companies.map((c) => c.id)))}
          />
          All companies
        </label>
        {!allCompanies && (
          <div className="schedule-company-list">
            {companies.map((company) => (
              <label key={company.id} className="schedule-check">
                <input
                  type="checkbox"
                  checked={form.companyIds?.includes(company.id) ?? false}
                  onChange={(event) => onChange(withCompany(form, company.id, event.target.checked))}
                />
                {company.name}
              </label>
            ))}
          </div>
        )}
      </fieldset>
      <fieldset className="schedule-sections">
        <legend>Sections</legend>
        {SECTIONS.map((section) => (
          <label key={section} className="schedule-check">
            <input
              type="checkbox"
              checked={form.sections.includes(section)}
              onChange={(event) => onChange(withSection(form, section, event.target.checked))}
            />
            {SECTION_LABELS[section]}
          </label>
        ))}
      </fieldset>
      <fieldset className="schedule-sections schedule-digest">
        <legend>Email digest</legend>
        <label className="schedule-check">
          <input
            type="checkbox"
            checked={form.emailEnabled}
            onChange={(event) => onChange({ ...form, emailEnabled: event.target.checked })}
          />
          Send this report by email
        </label>
        <p className="schedule-note">
          Generation still runs when email is off. This does not change immediate change-notification emails.
        </p>
        {form.emailEnabled && (
          <>
            <label className="schedule-check">
              <input
                type="radio"
                name="schedule-email-mode"
                checked={form.emailMode === "meaningful"}
                onChange={() => onChange({ ...form, emailMode: "meaningful" })}
              />
              Send only when meaningful changes occurred
            </label>
            <label className="schedule-check">
              <input
                type="radio"
                name="schedule-email-mode"
                checked={form.emailMode === "always"}
                onChange={() => onChange({ ...form, emailMode: "always" })}
              />
              Always send, including quiet periods
            </label>
            {members.length === 0 ? (
              <p className="schedule-note">No verified member emails are available.</p>
            ) : (
              <div className="schedule-company-list">
                {members.map((member) => (
                  <label key={member.id} className="schedule-check">
                    <input
                      type="checkbox"
                      checked={form.emailRecipientIds?.includes(member.id) ?? false}
                      onChange={(event) => onChange(withRecipient(form, member.id, event.target.checked))}
                    />
                    {member.email}
                  </label>
                ))}
              </div>
            )}
          </>
        )}
      </fieldset>
      <label className="schedule-check">
        <input type="checkbox" checked={form.enabled} onChange={(event) => onChange({ ...form, enabled: event.target.checked })} />
        Generate on schedule
      </label>
      <div className="schedule-editor-actions">
        <button type="submit" className="primary-button" disabled={!canSubmitSchedule(form, saving)}>
          {editing !== null ? "Save schedule" : "Create schedule"}
        </button>
        {editing !== null && (
          <button type="button" className="quiet-button" onClick={onCancel}>
            Cancel
          </button>
        )}
      </div>
    </form>
  );
}
