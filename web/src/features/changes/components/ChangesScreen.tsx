import { useState } from "react";
import { LoadStateView } from "../../../components/LoadStateView";
import { useLoad } from "../../../lib/hooks/useLoad";
import { CHANGES_FAILED, changeExportPaths, fetchChanges } from "../api/changes";
import { pageSizeListIds, readPageSize } from "../pageSize";
import { ChangeExports } from "./ChangeExports";
import { ChangeList } from "./ChangeList";
import { PageSizeSelect } from "./PageSizeSelect";

/** The workspace's retained changes, newest first. */
export function ChangesScreen({ onOpenChange }: { onOpenChange: (changeId: string) => void }) {
  const [pageSize, setPageSize] = useState(() => readPageSize(pageSizeListIds.workspaceChanges));
  const { state, retry } = useLoad((signal) => fetchChanges(pageSize, signal), String(pageSize), CHANGES_FAILED);
  return (
    <section className="changes-screen">
      <header className="page-head">
        <div>
          <h1>Changes</h1>
          <p>Retained differences for pages this workspace monitors.</p>
        </div>
        <div className="page-head-actions">
          <ChangeExports path={changeExportPaths.workspace} />
          <PageSizeSelect listId={pageSizeListIds.workspaceChanges} value={pageSize} onChange={setPageSize} />
        </div>
      </header>
      <LoadStateView state={state} loadingText="Loading changes…" retry={retry}>
        {(answer) => <ChangeList changes={answer.changes} limit={answer.limit} onOpenChange={onOpenChange} />}
      </LoadStateView>
    </section>
  );
}
