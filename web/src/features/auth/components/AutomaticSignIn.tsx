export function AutomaticSignIn({
  checked,
  disabled,
  onChange,
}: {
  checked: boolean;
  disabled: boolean;
  onChange: (enabled: boolean) => void;
}) {
  return (
    <div className="auto-sign-in">
      <label>
        <input
          type="checkbox"
          checked={checked}
          disabled={disabled}
          aria-describedby={checked ? "automatic-sign-in-note" : undefined}
          onChange={(event) => onChange(event.target.checked)}
        />
        Sign me in automatically when Quorvane starts
      </label>
      {checked && (
        <p className="auto-sign-in-note" id="automatic-sign-in-note">
          When Quorvane starts, it will try to restore your saved session from Windows Credential Manager.
        </p>
      )}
    </div>
  );
}
