// The one place where the page touches the bridge the desktop shell injects, and the one gate
// in front of it.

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

const SHELL_UNAVAILABLE = "The desktop shell is not available.";

// The commands a link or a download sends. They reach the shell only once start-up has read the
// desktop configuration; after a failed start the page opens and saves nothing.
const PAGE_BRIDGE_COMMANDS: readonly string[] = ["open_external", "save_download"];
let pageBridgeInstalled = false;

let override: Invoke | null = null;

/** Tests swap the shell for a fake; `null` restores the injected bridge. */
export function setInvokeForTests(fake: Invoke | null): void {
  override = fake;
}

/** Opens the page bridge (`open_external`, `save_download`); start-up calls it once. */
export function installPageBridge(): void {
  pageBridgeInstalled = true;
}

/** Runs a shell command. What it answers is unknown here: the reader checks it. */
export function invoke(command: string, args?: Record<string, unknown>): Promise<unknown> {
  const bridge = override ? null : window.__QUORVANE__;
  if (!(override || bridge) || (!pageBridgeInstalled && PAGE_BRIDGE_COMMANDS.includes(command))) {
    return Promise.reject(new Error(SHELL_UNAVAILABLE));
  }
  return override ? override(command, args) : bridge!.invoke(command, args);
}
