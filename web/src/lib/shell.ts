// The one place where the page touches the bridge the desktop shell injects.

export type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

interface ShellBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __QUORVANE__?: ShellBridge;
    __QUORVANE_DESKTOP__?: boolean;
  }
}

let override: Invoke | null = null;

/** Tests swap the shell for a fake; `null` restores the injected bridge. */
export function setInvokeForTests(fake: Invoke | null): void {
  override = fake;
}

export function invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  if (override) return override(command, args) as Promise<T>;
  const bridge = window.__QUORVANE__;
  if (!bridge) return Promise.reject(new Error("The desktop shell is not available."));
  return bridge.invoke(command, args) as Promise<T>;
}
