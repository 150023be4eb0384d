import { useEffect, useState } from "react";
import { HelpLink } from "../../../components/HelpLink";
import { LoadStateView } from "../../../components/LoadStateView";
import { trackEvent } from "../../../lib/analytics";
import { useLoad } from "../../../lib/hooks/useLoad";
import { PageSizeSelect, pageSizeListIds, readPageSize } from "../../changes";
import { fetchIntelligence, INTELLIGENCE_FAILED } from "../api/intelligence";
import { IntelligenceFeed } from "./IntelligenceFeed";

/** The workspace's latest intelligence events. */
export function IntelligenceScreen({ onOpenChange }: { onOpenChange: (changeId: string) => void }) {
  const [pageSize, setPageSize] = useState(() => readPageSize(pageSizeListIds.intelligence));
  const { state, retry } = useLoad((signal) => fetchIntelligence(pageSize, signal), String(pageSize), INTELLIGENCE_FAILED);

  useEffect(() => {
    if (state.status !== "ready") return;
    trackEvent("intelligence_viewed", { eventId: "intelligence_viewed:feed", action: "view_intelligence", outcome: "viewed" });
  }, [state]);

  return (
    <section className="intelligence-screen">
      <header className="page-head">
        <div>
          <h1>Intelligence</h1>
          <p>
            What recent factual changes appear to mean. <HelpLink articleId="what-intelligence-analyzes">About Intelligence</HelpLink>
          </p>
        </div>
        <div className="page-head-actions">
          <PageSizeSelect listId={pageSizeListIds.intelligence} value={pageSize} onChange={setPageSize} />
        </div>
      </header>
      <LoadStateView state={state} loadingText="Loading intelligence…" retry={retry}>
        {(answer) => <IntelligenceFeed events={answer.events} limit={answer.limit} onOpenChange={onOpenChange} />}
      </LoadStateView>
    </section>
  );
}
