import { useId } from "react";
import { useDialogFocus } from "./useDialogFocus";

export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel: string;
  pending: boolean;
  confirmDisabled?: boolean;
  /** False when the host wraps the box with controls of its own and moves the focus itself. */
  managesFocus?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

/** An inline confirmation box: title, message, the confirm button and "Cancel". */
export function ConfirmDialog(props: ConfirmDialogProps) {
  const { title, message, confirmLabel, pending, confirmDisabled = false, managesFocus = true, onConfirm, onCancel } = props;
  const titleId = useId();
  // Escape is Cancel, and like Cancel it waits while the action runs.
  const focus = useDialogFocus<HTMLDivElement>(pending ? null : onCancel, { enabled: managesFocus });
  return (
    <div ref={focus.ref} className="confirm-dialog" role="dialog" aria-labelledby={titleId} onKeyDown={focus.onKeyDown}>
      <strong id={titleId}>{title}</strong>
      <p>{message}</p>
      <div className="confirm-dialog-actions">
        <button type="button" className="primary-button" disabled={pending || confirmDisabled} onClick={onConfirm}>
          {pending ? "Saving…" : confirmLabel}
        </button>
        <button type="button" className="quiet-button" disabled={pending} onClick={onCancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}
