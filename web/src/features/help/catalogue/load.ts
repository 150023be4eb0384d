import { HELP_CATALOGUE } from "./content";
import type { HelpCatalogue } from "./model";

/** The help catalogue built into the page; it never changes while the page runs. */
export function load(): HelpCatalogue {
  return HELP_CATALOGUE;
}
