import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  children: ReactNode;
  /** Shown instead of the children after a render fault; gets a way to try again. */
  fallback: (retry: () => void) => ReactNode;
}

interface State {
  failed: boolean;
}

/** Keeps one faulty screen from blanking the whole window. */
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override componentDidCatch(_error: unknown, _info: ErrorInfo): void {
    // Nothing is reported: the fallback is the whole reaction.
  }

  private readonly retry = () => this.setState({ failed: false });

  override render(): ReactNode {
    return this.state.failed ? this.props.fallback(this.retry) : this.props.children;
  }
}

export function ScreenFault({ retry }: { retry: () => void }) {
  return (
    <div className="company-state" role="alert">
      <p>This screen could not be shown.</p>
      <button type="button" className="quiet-button" onClick={retry}>
        Try again
      </button>
    </div>
  );
}
