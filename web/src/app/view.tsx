import { createRoot, type Root } from "react-dom/client";
import { ErrorBoundary } from "../components/ErrorBoundary";
import { AuthPanel } from "../features/auth/components/SignInScreen";
import { trackEvent } from "../lib/analytics";
import { setAccessTokenSource, setApiBase, setApiTransport } from "../lib/api/client";
import { logoLightUrl } from "../lib/assets";
import { installLinkHandler } from "../lib/linkHandler";
import { installPageBridge, invoke } from "../lib/shell";
import { shellMessage } from "../lib/shellMessage";
import { desktopConfigSchema, type ConfigAnswer } from "./config";
import { DesktopApp } from "./DesktopApp";

const START_FAILED = "Quorvane Desktop could not start.";

export function StartFailure({ text }: { text: string }) {
  return (
    <AuthPanel logoUrl={logoLightUrl}>
      <p>{text}</p>
    </AuthPanel>
  );
}

/** Creates the view root on the element and shows the first view for the shell's configuration answer. */
export function showFirstView(element: HTMLElement, answer: ConfigAnswer): Root {
  const root = createRoot(element);
  try {
    if (!answer.ok) throw answer.error;
    const config = desktopConfigSchema().parse(answer.value);
    installLinkHandler();
    installPageBridge();
    if (config.apiBaseUrl) {
      setApiBase(config.apiBaseUrl);
      setApiTransport((request) => invoke("api_request", { request }));
    }
    setAccessTokenSource(() => invoke("access_token"));
    trackEvent("desktop_session_started", {
      eventId: "desktop_session_started",
      action: "start_session",
      outcome: "started",
      platform: "desktop",
    });
    // A fault while rendering never reaches the catch below; without the boundary
    // the window would go empty, so it shows the same start panel.
    root.render(
      <ErrorBoundary fallback={() => <StartFailure text={START_FAILED} />}>
        <DesktopApp config={config} />
      </ErrorBoundary>,
    );
  } catch (error) {
    root.render(<StartFailure text={shellMessage(error, START_FAILED)} />);
  }
  return root;
}
