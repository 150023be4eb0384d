export interface FilterOption<V extends string> {
  value: V;
  label: string;
}

export interface FilterGroupProps<V extends string> {
  label: string;
  value: V;
  options: readonly FilterOption<V>[];
  onChange: (value: V) => void;
}

/** A named group of toggle buttons, one pressed: the current value. */
export function FilterGroup<V extends string>({ label, value, options, onChange }: FilterGroupProps<V>) {
  return (
    <div className="filter-group" role="group" aria-label={label}>
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          className="quiet-button"
          aria-pressed={option.value === value}
          onClick={() => onChange(option.value)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
