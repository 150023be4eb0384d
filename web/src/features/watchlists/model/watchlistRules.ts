import type { Company } from "../../companies";
import type { Watchlist, WatchlistEntry, WatchlistMember } from "../api/watchlists";

export const WATCHLIST_NAME_MAX = 120;
export const WATCHLIST_DESCRIPTION_MAX = 500;
export const ENTER_WATCHLIST_NAME = "Enter a watchlist name.";
export const CHOOSE_COMPANY = "Choose a company.";

/** The name to send, trimmed; null when nothing but spaces was typed. */
export function watchlistNameToSend(text: string): string | null {
  const name = text.trim();
  return name === "" ? null : name;
}

export function memberCountText(count: number): string {
  if (count === 0) return "No companies";
  if (count === 1) return "1 company";
  return `${count} companies`;
}

let nameCollator: Intl.Collator | null = null;
let idCollator: Intl.Collator | null = null;

// Names compare by their letters alone (case and accents aside); ids in the user's locale.
function compareNames(a: string, b: string): number {
  nameCollator ??= new Intl.Collator(undefined, { sensitivity: "base" });
  return nameCollator.compare(a, b);
}

function compareIds(a: string, b: string): number {
  idCollator ??= new Intl.Collator();
  return idCollator.compare(a, b);
}

/** The companies that are not members yet, by name and then by id. */
export function addableCompanies(companies: readonly Company[], members: readonly WatchlistMember[]): Company[] {
  const memberIds = new Set(members.map((member) => member.companyId));
  return companies
    .filter((company) => !memberIds.has(company.id))
    .sort((a, b) => compareNames(a.name, b.name) || compareIds(a.id, b.id));
}

/** The members after an add: the new one in place of any with its company, all by name then id. */
export function withMember(members: readonly WatchlistMember[], member: WatchlistMember): WatchlistMember[] {
  return [...members.filter((entry) => entry.companyId !== member.companyId), member].sort(
    (a, b) => compareNames(a.name, b.name) || compareIds(a.companyId, b.companyId),
  );
}

/** The members after a removal: the others in their order. */
export function withoutMember(members: readonly WatchlistMember[], companyId: string): WatchlistMember[] {
  return members.filter((member) => member.companyId !== companyId);
}

/** The list after a create: the new watchlist first with no members, any entry with its id taken out. */
export function withWatchlistFirst(list: readonly WatchlistEntry[] | null, watchlist: Watchlist): WatchlistEntry[] {
  return [{ ...watchlist, memberCount: 0 }, ...(list ?? []).filter((entry) => entry.id !== watchlist.id)];
}
