import { sessionValue } from "../../../lib/api";
import type { DashboardView } from "./records";

// The dashboard's slot of the session cache: its last view, shown at once when it opens again.
export const DashboardSessionCache = {
  dashboardView: sessionValue<DashboardView>(),
};
