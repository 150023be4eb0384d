export interface MenuPosition {
  left: number;
  top: number;
}

interface Box {
  top: number;
  bottom: number;
  right: number;
}

/** Where a row menu's panel goes: under its button, right-aligned, kept 8 px inside the window. */
export function menuPosition(button: Box, panel: { width: number; height: number }, window: { width: number; height: number }): MenuPosition {
  const width = panel.width === 0 ? 200 : panel.width;
  const left = Math.max(8, Math.min(button.right - width, window.width - width - 8));
  let top = button.bottom + 4;
  if (top + panel.height > window.height - 8) top = Math.max(8, button.top - panel.height - 4);
  return { left, top };
}
