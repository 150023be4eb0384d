import { useState } from "react";
import { trackEvent } from "../../../lib/analytics";
import { formatDateTime } from "../../../lib/format";
import { SCREENSHOT_LOAD_FAILED, screenshotPath, useObjectUrl } from "../../evidence";
import type { Observation } from "../api/records";

export interface ScreenshotFigureProps {
  side: "Before" | "After";
  observation: Observation;
  pageUrl: string;
}

/** One side of the before-and-after pair; a failure affects only this figure. */
export function ScreenshotFigure({ side, observation, pageUrl }: ScreenshotFigureProps) {
  const picture = useObjectUrl(screenshotPath(observation.id), SCREENSHOT_LOAD_FAILED);
  const [undecodable, setUndecodable] = useState(false);
  const failed = picture.status === "failed" || undecodable;
  return (
    <figure className="shot">
      {failed ? (
        <p className="company-error">{SCREENSHOT_LOAD_FAILED}</p>
      ) : picture.status === "ready" ? (
        <img
          src={picture.url}
          alt={`${side} screenshot of ${pageUrl}`}
          onLoad={() =>
            trackEvent("evidence_viewed", {
              eventId: `evidence_viewed:${observation.id}`,
              action: "view_evidence",
              outcome: "viewed",
            })
          }
          onError={() => setUndecodable(true)}
        />
      ) : null}
      <figcaption>
        {side} {formatDateTime(observation.capturedAt)}
      </figcaption>
    </figure>
  );
}
