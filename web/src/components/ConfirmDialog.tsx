import { useId, type ReactNode, type RefObject } from "react";
import { useDialogFocus } from "./useDialogFocus";

export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel: string;
  pending: boolean;
  confirmDisabled?: boolean;
  /** The choice that opened the box, when the box can be drawn again while still open. */
  opening?: object;
  /** Where the focus goes when the box closes after what opened it has left the page. */
  returnTo?: RefObject<HTMLElement | null>;
  /** Fields the confirmation needs, between the message and the buttons. */
  children?: ReactNode;
  onConfirm: () => void;
  onCancel: () => void;
}

/** An inline confirmation box: title, message, the fields it needs, the confirm button and "Cancel". */
export function ConfirmDialog(props: ConfirmDialogProps) {
  const { title, message, confirmLabel, pending, confirmDisabled = false, opening, returnTo, children, onConfirm, onCancel } = props;
  const titleId = useId();
  // Escape is Cancel, and like Cancel it waits while the action runs.
  const focus = useDialogFocus<HTMLDivElement>(pending ? null : onCancel, { opening, returnTo });
  return (
    <div ref={focus.ref} tabIndex={-1} className="confirm-dialog" role="dialog" aria-labelledby={titleId} onKeyDown={focus.onKeyDown}>
      <strong id={titleId}>{title}</strong>
      <p>{message}</p>
      {children}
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
