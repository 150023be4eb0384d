import { sessionSlot } from "../../../lib/api";
import type { ChangeSummary } from "../../changes/api/records";
import type { Company } from "./records";
import type { Discovery, Website } from "./websites";

// The company screens' slots of the session cache.
export const CompanySessionCache = {
  companyById: sessionSlot<Company>(),
  websitesByCompany: sessionSlot<Website[]>(),
  /** A stored null is the service's answer before a first discovery, not a missing entry. */
  discoveryByWebsite: sessionSlot<Discovery | null>(),
  pageChangesByPage: sessionSlot<ChangeSummary[]>(),
};
