import { useState } from "react";
import { DownloadButton } from "../../evidence";
import { EXPORT_FILES, exportPath } from "../exports";

/** "Export CSV" and "Export JSON" of one change list, with their error line. */
export function ChangeExports({ path }: { path: string }) {
  const [error, setError] = useState<string | null>(null);
  return (
    <div className="change-exports">
      {EXPORT_FILES.map((file) => (
        <DownloadButton
          key={file.format}
          label={file.label}
          path={exportPath(path, file.format)}
          filename={file.filename}
          onError={setError}
        />
      ))}
      {error !== null ? (
        <p className="company-error" role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
}
