import { callService, servicePath } from "../../../lib/api";
import type { QueueSummary } from "../../monitoring";
import {
  addedWebsiteAnswerSchema,
  baselineAnswerSchema,
  checkAnswerSchema,
  discoveryAnswerSchema,
  selectionAnswerSchema,
  websiteListAnswerSchema,
  type CapturedObservation,
  type CheckResult,
  type Discovery,
  type Website,
} from "./websites";

export const WEBSITES_LOAD_FAILED = "Websites could not be loaded.";
export const WEBSITE_ADD_FAILED = "The website could not be added.";
export const DISCOVERY_LOAD_FAILED = "Discovered pages could not be loaded.";
export const DISCOVERY_RUN_FAILED = "Pages could not be discovered for this website.";
export const SELECTION_FAILED = "The selected pages could not be monitored.";
export const BASELINE_FAILED = "A baseline could not be captured for this page.";
export const CHECK_FAILED = "This page could not be checked.";

const websitePath = (companyId: string, host: string) => servicePath`/v1/companies/${companyId}/domains/${host}`;

export async function listWebsites(companyId: string, signal?: AbortSignal | null): Promise<Website[]> {
  const answer = await callService(servicePath`/v1/companies/${companyId}/domains`, websiteListAnswerSchema, {
    signal: signal ?? null,
    fallback: WEBSITES_LOAD_FAILED,
  });
  return answer.domains;
}

export async function addWebsite(companyId: string, website: string): Promise<Website> {
  const answer = await callService(servicePath`/v1/companies/${companyId}/domains`, addedWebsiteAnswerSchema, {
    method: "POST",
    body: { website: website.trim() },
    fallback: WEBSITE_ADD_FAILED,
  });
  return answer.domain;
}

/** `fresh`: after an action, never join a read that was sent before it. */
export async function getDiscovery(
  companyId: string,
  host: string,
  signal?: AbortSignal | null,
  fresh = false,
): Promise<Discovery | null> {
  const answer = await callService(`${websitePath(companyId, host)}/discovery`, discoveryAnswerSchema, {
    signal: signal ?? null,
    fallback: DISCOVERY_LOAD_FAILED,
    fresh,
  });
  return answer.discovery;
}

export async function runDiscovery(companyId: string, host: string): Promise<Discovery | null> {
  const answer = await callService(`${websitePath(companyId, host)}/discovery`, discoveryAnswerSchema, {
    method: "POST",
    fallback: DISCOVERY_RUN_FAILED,
  });
  return answer.discovery;
}

/** Starts monitoring the pages; the answer is checked but the caller reads the discovery again. */
export async function monitorSelectedPages(companyId: string, host: string, urls: readonly string[]): Promise<void> {
  await callService(`${websitePath(companyId, host)}/discovery/selections`, selectionAnswerSchema, {
    method: "POST",
    body: { pages: urls },
    fallback: SELECTION_FAILED,
  });
}

export const isQueueSummary = (answer: object): answer is QueueSummary => "queued" in answer && "skipped" in answer;

export function queueBaseline(companyId: string, host: string, url: string): Promise<QueueSummary | CapturedObservation> {
  return callService(`${websitePath(companyId, host)}/baseline`, baselineAnswerSchema, {
    method: "POST",
    body: { page: url },
    fallback: BASELINE_FAILED,
  });
}

export function checkPage(companyId: string, host: string, url: string): Promise<QueueSummary | CheckResult> {
  return callService(`${websitePath(companyId, host)}/checks`, checkAnswerSchema, {
    method: "POST",
    body: { page: url },
    fallback: CHECK_FAILED,
  });
}
