import type { SectionProps } from "../../lib/sections";
import { companyChangesPath, companyPath } from "../../lib/screenPaths";
import { changeRoute, companyRoute, goTo } from "../changes/navigation";
import { CompaniesScreen } from "./components/CompaniesScreen";
import { CompanyChangesScreen } from "./components/CompanyChangesScreen";
import { CompanyScreen } from "./components/CompanyScreen";

export default function Section({ route, navigate }: SectionProps) {
  const openChange = (changeId: string) => goTo(navigate, changeRoute(changeId));
  const companyId = route.companyId;
  if (companyId !== undefined) {
    // The id came from the address: it goes into paths only percent-encoded.
    const own = encodeURIComponent(companyId);
    if (route.companyChanges) {
      return <CompanyChangesScreen companyId={companyId} onCompany={() => navigate(companyPath(own))} onOpenChange={openChange} />;
    }
    return (
      <CompanyScreen
        companyId={companyId}
        onCompanies={() => navigate("/companies")}
        onOpenChange={openChange}
        onOpenCompanyChanges={() => navigate(companyChangesPath(own))}
      />
    );
  }
  return <CompaniesScreen onOpenCompany={(id) => goTo(navigate, companyRoute(id))} />;
}
