import { afterEach, expect, it, vi } from "vitest";
import { installPageBridge, invoke } from "./shell";

afterEach(() => {
  delete window.__QUORVANE__;
});

function injectBridge() {
  const bridgeInvoke = vi.fn(async (command: string) => `answer of ${command}`);
  window.__QUORVANE__ = { invoke: bridgeInvoke, listen: async () => () => undefined };
  return bridgeInvoke;
}

// One file holds the module's state, so the order of these cases is the order of a page's life.
it("refuses every command with an error when the shell injected no bridge", async () => {
  for (const command of ["desktop_config", "open_external"]) {
    await expect(invoke(command)).rejects.toThrow(new Error("The desktop shell is not available."));
  }
});

it("sends the root's commands at once, and a link's or a download's only once the page bridge is open", async () => {
  const bridgeInvoke = injectBridge();
  await expect(invoke("desktop_config")).resolves.toBe("answer of desktop_config");
  for (const command of ["open_external", "save_download"]) {
    await expect(invoke(command, {})).rejects.toThrow("The desktop shell is not available.");
  }
  expect(bridgeInvoke.mock.calls.map(([command]) => command)).toEqual(["desktop_config"]);

  installPageBridge();
  await expect(invoke("open_external", { url: "https://example.com/" })).resolves.toBe("answer of open_external");
  expect(bridgeInvoke).toHaveBeenLastCalledWith("open_external", { url: "https://example.com/" });
});
