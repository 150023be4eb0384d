import type { FormEvent, ReactNode, RefObject } from "react";
import { useDialogFocus } from "./useDialogFocus";

export interface InPlaceFormProps {
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  /** What "Cancel" does; Escape does the same while nothing is being sent. */
  onCancel: () => void;
  /** The form's request runs: Escape waits, as the person cannot cancel it either. */
  busy: boolean;
  /** The action that opened the form and is hidden while it is open: it takes the focus back. */
  returnTo: RefObject<HTMLElement | null>;
  children: ReactNode;
}

/**
 * A form that opens in the page in place of the action that opened it: it takes the focus and
 * comes into view when it opens, and gives the focus back to that action when it closes.
 */
export function InPlaceForm({ onSubmit, onCancel, busy, returnTo, children }: InPlaceFormProps) {
  const focus = useDialogFocus<HTMLFormElement>(busy ? null : onCancel, { returnTo });
  return (
    <form ref={focus.ref} tabIndex={-1} className="company-form" onSubmit={onSubmit} onKeyDown={focus.onKeyDown} noValidate>
      {children}
    </form>
  );
}
