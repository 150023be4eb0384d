import { normalizePageSize, PAGE_SIZES, writePageSize } from "../pageSize";

export interface PageSizeSelectProps {
  /** The list whose choice is remembered; without one the choice is only normalised. */
  listId?: string;
  value: number;
  onChange: (value: number) => void;
}

export function PageSizeSelect({ listId, value, onChange }: PageSizeSelectProps) {
  return (
    <label className="page-size">
      Per page
      <select
        aria-label="Items per page"
        value={normalizePageSize(value)}
        onChange={(event) => {
          const chosen = Number(event.target.value);
          onChange(listId === undefined ? normalizePageSize(chosen) : writePageSize(listId, chosen));
        }}
      >
        {PAGE_SIZES.map((size) => (
          <option key={size} value={size}>
            {size}
          </option>
        ))}
      </select>
    </label>
  );
}
