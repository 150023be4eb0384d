import { useId, useState } from "react";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { isUrlAction, lifecycleTexts, type LifecycleAction } from "../model/lifecycle";

export interface LifecyclePromptProps {
  action: LifecycleAction;
  saving: boolean;
  /** The choice that opened the prompt, when the prompt can be drawn again while still open. */
  opening?: object;
  /** The trimmed replacement URL for the two URL actions; nothing for the others. */
  onConfirm: (url?: string) => void;
  onCancel: () => void;
}

/** The confirmation of one lifecycle action, with the replacement URL field inside it where it needs one. */
export function LifecyclePrompt({ action, saving, opening, onConfirm, onCancel }: LifecyclePromptProps) {
  const [url, setUrl] = useState("");
  const fieldId = useId();
  const texts = lifecycleTexts[action];
  const needsUrl = isUrlAction(action);
  return (
    <ConfirmDialog
      title={texts.title}
      message={texts.message}
      confirmLabel={texts.confirmLabel}
      pending={saving}
      confirmDisabled={needsUrl && url.trim() === ""}
      opening={opening}
      onConfirm={() => (needsUrl ? onConfirm(url.trim()) : onConfirm())}
      onCancel={onCancel}
    >
      {needsUrl && (
        <div className="lifecycle-url">
          <label htmlFor={fieldId}>Replacement URL</label>
          <input
            id={fieldId}
            type="text"
            autoComplete="off"
            placeholder="https://www.example.com/pricing"
            value={url}
            onChange={(event) => setUrl(event.target.value)}
          />
        </div>
      )}
    </ConfirmDialog>
  );
}
