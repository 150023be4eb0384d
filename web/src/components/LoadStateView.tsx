import type { ReactNode } from "react";
import type { LoadState } from "../lib/hooks/useLoad";
import { LoadingState } from "./LoadingState";

export { LoadingState };

/** A failed load: its sentence and, where the screen offers one, "Try again". */
export function ErrorState({ message, onRetry }: { message: string; onRetry?: () => void }) {
  return (
    <div className="company-state" role="alert">
      <p className="company-error">{message}</p>
      {onRetry && (
        <button type="button" className="quiet-button" onClick={onRetry}>
          Try again
        </button>
      )}
    </div>
  );
}

interface LoadStateViewProps<T> {
  state: LoadState<T>;
  /** The screen's own loading sentence, e.g. "Loading companies…". */
  loadingText: string;
  retry?: () => void;
  children: (data: T) => ReactNode;
}

/** Shows the loading look, the error with "Try again", or the ready content. */
export function LoadStateView<T>({ state, loadingText, retry, children }: LoadStateViewProps<T>) {
  if (state.status === "loading") return <LoadingState text={loadingText} />;
  if (state.status === "error") return <ErrorState message={state.message} onRetry={retry} />;
  return <>{children(state.data)}</>;
}
