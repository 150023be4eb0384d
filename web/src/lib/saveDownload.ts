import { invoke } from "./shell";

export {
  classifyLink,
  handleDocumentClick,
  installLinkHandler,
  openExternal,
  removeLinkHandlerForTests,
  setNavigationTarget,
} from "./linkHandler";
export type { LinkClass } from "./linkHandler";

/** Saves a file into the user's Downloads folder. The shell answers the saved path, which nothing shows. */
export async function saveDownload(filename: string, bodyBase64: string): Promise<void> {
  await invoke("save_download", { filename, bodyBase64 });
}
