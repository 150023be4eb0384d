import { useEffect, useState } from "react";
import { apiErrorFrom, apiFetch, failureMessage, isAbortError } from "../../../lib/api";

export type Picture = { status: "loading" } | { status: "ready"; url: string } | { status: "failed"; message: string };

/**
 * Fetches a picture from the service and shows it from an object URL. A new path, or the
 * component going away, cancels the fetch and revokes the URL: a late answer for an earlier path
 * is dropped, never shown.
 */
export function useObjectUrl(path: string, fallback: string): Picture {
  const [held, setHeld] = useState<{ path: string; picture: Picture }>({ path, picture: { status: "loading" } });
  useEffect(() => {
    const controller = new AbortController();
    let cancelled = false;
    let objectUrl: string | null = null;
    setHeld({ path, picture: { status: "loading" } });
    (async () => {
      const response = await apiFetch(path, { signal: controller.signal });
      if (!response.ok) throw await apiErrorFrom(response, fallback);
      const blob = await response.blob();
      if (cancelled) return;
      objectUrl = URL.createObjectURL(blob);
      setHeld({ path, picture: { status: "ready", url: objectUrl } });
    })().catch((error: unknown) => {
      if (cancelled || isAbortError(error)) return;
      setHeld({ path, picture: { status: "failed", message: failureMessage(error, fallback) } });
    });
    return () => {
      cancelled = true;
      controller.abort();
      if (objectUrl !== null) URL.revokeObjectURL(objectUrl);
    };
  }, [path, fallback]);
  // Until the effect for a new path has run, the old picture is not this path's.
  return held.path === path ? held.picture : { status: "loading" };
}
