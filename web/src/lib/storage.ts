// Browser storage may be missing or refuse access (private modes, quotas, policies); the page
// then behaves as if nothing was stored, and nothing it writes is reported.

function area(which: "localStorage" | "sessionStorage"): Storage | null {
  try {
    return window[which];
  } catch {
    return null;
  }
}

function read(which: "localStorage" | "sessionStorage", key: string): string | null {
  try {
    return area(which)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(which: "localStorage" | "sessionStorage", key: string, value: string): void {
  try {
    area(which)?.setItem(key, value);
  } catch {
    // Nothing to do: the value is simply not remembered.
  }
}

export const readLocal = (key: string) => read("localStorage", key);
export const writeLocal = (key: string, value: string) => write("localStorage", key, value);
export const readSession = (key: string) => read("sessionStorage", key);
export const writeSession = (key: string, value: string) => write("sessionStorage", key, value);
