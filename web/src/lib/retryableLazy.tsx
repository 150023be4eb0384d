import { lazy, type ComponentType } from "react";

type Loader<P> = () => Promise<{ default: ComponentType<P> }>;

/**
 * A component whose module is fetched on first render, like React.lazy. A module that failed
 * to arrive is not remembered as failed: rendering again (the boundary's "Try again") fetches
 * it anew instead of replaying the failure.
 */
export function retryableLazy<P extends object>(loader: Loader<P>): ComponentType<P> {
  const fresh = () =>
    lazy(() =>
      loader().catch((error: unknown) => {
        current = fresh();
        throw error;
      }),
    );
  let current = fresh();
  return function RetryableLazy(props: P) {
    const Component = current;
    return <Component {...props} />;
  };
}
