import { readSession, writeSession } from "../../../lib/storage";

const KEY = "quorvane.website-sections";

type Sections = Record<string, Record<string, unknown>>;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === "object" && !Array.isArray(value);

function readAll(): Sections {
  const text = readSession(KEY);
  if (text === null) return {};
  try {
    const value: unknown = JSON.parse(text);
    return isRecord(value) ? (value as Sections) : {};
  } catch {
    return {};
  }
}

/** A website is expanded unless a boolean false was stored for it. */
export function readExpanded(companyId: string, host: string): boolean {
  const hosts = readAll()[companyId];
  const value = isRecord(hosts) && Object.hasOwn(hosts, host) ? hosts[host] : undefined;
  return typeof value === "boolean" ? value : true;
}

export function writeExpanded(companyId: string, host: string, expanded: boolean): void {
  const all = readAll();
  const hosts = isRecord(all[companyId]) ? all[companyId] : {};
  writeSession(KEY, JSON.stringify({ ...all, [companyId]: { ...hosts, [host]: expanded } }));
}
