import { useId } from "react";

export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel: string;
  pending: boolean;
  confirmDisabled?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

/** An inline confirmation box: title, message, the confirm button and "Cancel". */
export function ConfirmDialog({ title, message, confirmLabel, pending, confirmDisabled = false, onConfirm, onCancel }: ConfirmDialogProps) {
  const titleId = useId();
  return (
    <div className="confirm-dialog" role="dialog" aria-labelledby={titleId}>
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
