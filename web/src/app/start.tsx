import type { Root } from "react-dom/client";
import { faviconUrl } from "../lib/assets";
import { invoke } from "../lib/shell";
import type { ConfigAnswer } from "./config";

function addFavicon(): void {
  const link = document.createElement("link");
  link.rel = "icon";
  link.type = "image/png";
  link.href = faviconUrl;
  document.head.appendChild(link);
}

/** Runs once when the document loads; resolves when the first view has been handed to React. */
export async function start(): Promise<Root> {
  addFavicon();
  const element = document.getElementById("root");
  if (!element) throw new Error("Missing #root");
  // The first command goes out before React and the screens are even evaluated: their code
  // loads while the shell answers (which, with automatic sign-in, includes restoring it).
  const view = import("./view");
  const answer = invoke("desktop_config").then(
    (value): ConfigAnswer => ({ ok: true, value }),
    (error: unknown): ConfigAnswer => ({ ok: false, error }),
  );
  const { showFirstView } = await view;
  return showFirstView(element, await answer);
}
