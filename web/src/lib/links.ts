import { callPageBridge } from "./linkHandler";

export {
  classifyLink,
  handleDocumentClick,
  installLinkHandler,
  installPageBridge,
  openExternal,
  removeLinkHandlerForTests,
  setNavigationTarget,
} from "./linkHandler";
export type { LinkClass } from "./linkHandler";

/** Saves a file into the user's Downloads folder; answers the saved file's path. */
export async function saveDownload(filename: string, bodyBase64: string): Promise<string> {
  return String(await callPageBridge("save_download", { filename, bodyBase64 }));
}
