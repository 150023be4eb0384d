import { useRef, useState, type FormEvent, type ReactNode } from "react";
import { InPlaceForm } from "../../../components/InPlaceForm";
import { failureMessage } from "../../../lib/api";
import { addCompany, COMPANY_ADD_FAILED } from "../api/companies";
import type { Company } from "../api/records";
import { COMPANY_NAME_MAX, companyNameToSend, ENTER_COMPANY_NAME } from "../model/companyRules";

export interface AddCompanyFormProps {
  onCreated?: (company: Company) => void;
  /** The host's company id, where it has one: a new value closes and clears the form. */
  resetKey?: string;
  children: (parts: { action: ReactNode; form: ReactNode }) => ReactNode;
}

/** The "Add Company" action and its form; the host places the two. */
export function AddCompanyForm({ onCreated, resetKey = "", children }: AddCompanyFormProps) {
  const [heldKey, setHeldKey] = useState(resetKey);
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  // Counts resets: an answer for a form that was reset since it was sent changes nothing on it.
  const generation = useRef(0);
  const actionButton = useRef<HTMLButtonElement>(null);

  if (heldKey !== resetKey) {
    setHeldKey(resetKey);
    setOpen(false);
    setName("");
    setError(null);
    setAdding(false);
    generation.current += 1;
  }

  const close = () => {
    setOpen(false);
    setName("");
    setError(null);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (adding) return;
    const trimmed = companyNameToSend(name);
    if (trimmed === null) {
      setError(ENTER_COMPANY_NAME);
      return;
    }
    setError(null);
    setAdding(true);
    generation.current += 1;
    const sent = generation.current;
    try {
      const company = await addCompany(trimmed);
      onCreated?.(company);
      if (sent !== generation.current) return;
      close();
    } catch (failure) {
      if (sent === generation.current) setError(failureMessage(failure, COMPANY_ADD_FAILED));
    } finally {
      if (sent === generation.current) setAdding(false);
    }
  };

  const action = open ? null : (
    <button ref={actionButton} type="button" className="primary-button" onClick={() => setOpen(true)}>
      Add Company
    </button>
  );
  const form = open ? (
    <InPlaceForm onSubmit={submit} onCancel={close} busy={adding} returnTo={actionButton}>
      <label>
        Name
        <input
          type="text"
          maxLength={COMPANY_NAME_MAX}
          autoComplete="off"
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
      </label>
      <button type="submit" className="primary-button" disabled={adding}>
        {adding ? "Adding…" : "Add Company"}
      </button>
      <button type="button" className="quiet-button" onClick={close}>
        Cancel
      </button>
      {error !== null && (
        <p className="company-error" role="alert">
          {error}
        </p>
      )}
    </InPlaceForm>
  ) : null;
  return <>{children({ action, form })}</>;
}
