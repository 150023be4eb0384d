import { callService, servicePath, withQuery } from "../../../lib/api";
import { changeDetailAnswerSchema, changeListAnswerSchema, type ChangeDetail, type ChangeListAnswer } from "./records";

export const CHANGES_FAILED = "Changes could not be loaded.";
export const CHANGE_FAILED = "The change could not be loaded.";

const listOptions = (signal?: AbortSignal | null) => ({ signal: signal ?? null, fallback: CHANGES_FAILED });

/** The workspace's latest changes. */
export function fetchChanges(limit: number, signal?: AbortSignal | null): Promise<ChangeListAnswer> {
  return callService(withQuery("/v1/changes", { limit }), changeListAnswerSchema, listOptions(signal));
}

/** One company's latest changes. */
export function fetchCompanyChanges(companyId: string, limit: number, signal?: AbortSignal | null): Promise<ChangeListAnswer> {
  return callService(withQuery(servicePath`/v1/companies/${companyId}/changes`, { limit }), changeListAnswerSchema, listOptions(signal));
}

/** The latest changes of one page of a company's website. */
export function fetchPageChanges(
  companyId: string,
  host: string,
  pageUrl: string,
  limit: number,
  signal?: AbortSignal | null,
): Promise<ChangeListAnswer> {
  const path = withQuery(servicePath`/v1/companies/${companyId}/domains/${host}/changes`, { page: pageUrl, limit });
  return callService(path, changeListAnswerSchema, listOptions(signal));
}

/** One change with everything its detail screen shows. */
export async function fetchChange(changeId: string, signal?: AbortSignal | null): Promise<ChangeDetail> {
  const answer = await callService(servicePath`/v1/changes/${changeId}`, changeDetailAnswerSchema, {
    signal: signal ?? null,
    fallback: CHANGE_FAILED,
  });
  return answer.change;
}

/** Where each change list is exported from. */
export const changeExportPaths = {
  workspace: "/v1/changes/export",
  company: (companyId: string) => servicePath`/v1/companies/${companyId}/changes/export`,
  page: (companyId: string, host: string, pageUrl: string) =>
    withQuery(servicePath`/v1/companies/${companyId}/domains/${host}/changes/export`, { page: pageUrl }),
};
