import { useCallback, useEffect, useState, type ComponentProps } from "react";
import { SectionRouter } from "./SectionRouter";
import { AuthPanel, SignInScreen } from "../features/auth/components/SignInScreen";
import type { SettingsScreen as EagerSettingsScreen, SettingsTab } from "../features/settings/components/SettingsScreen";
import { forgetEventId, trackEvent } from "../lib/analytics";
import { resetSession } from "../lib/api/client";
import { logoLightUrl } from "../lib/assets";
import { retryableLazy } from "../lib/retryableLazy";
import { setNavigationTarget } from "../lib/linkHandler";
import { INITIAL_ORGANIZATION_SCOPE, nextOrganizationScope, OrganizationScopeContext } from "../lib/organizationScope";
import { DEFAULT_ROUTE, splitRoute, toAppPath } from "../lib/inPageRoutes";
import { invoke } from "../lib/shell";
import { shellMessage } from "../lib/shellMessage";
import { signInAnswerSchema, signOutAnswerSchema, type DesktopConfig } from "./config";

// Settings is seldom the first screen; its module arrives when it is first shown.
const SettingsScreen = retryableLazy<ComponentProps<typeof EagerSettingsScreen>>(() =>
  import("../features/settings/components/SettingsScreen").then((module) => ({ default: module.SettingsScreen })),
);

const CREDENTIAL_STORE_MESSAGE = "Quorvane could not access the saved sign-in on this Windows desktop.";
const SIGN_IN_FAILED = "Sign-in could not be completed.";

export function DesktopApp({ config }: { config: DesktopConfig }) {
  const [signedIn, setSignedIn] = useState(config.signedIn);
  const [route, setRoute] = useState(DEFAULT_ROUTE);
  const [scope, setScope] = useState(INITIAL_ORGANIZATION_SCOPE);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [automaticSignIn, setAutomaticSignIn] = useState(config.automaticSignIn);
  const [backgroundRunning, setBackgroundRunning] = useState(config.backgroundRunning);
  const [credentialAccessDenied, setCredentialAccessDenied] = useState(false);

  const navigate = useCallback((target: string) => setRoute(toAppPath(target)), []);

  useEffect(() => {
    setNavigationTarget((path) => setRoute(toAppPath(path)));
    return () => setNavigationTarget(null);
  }, []);

  if (!config.apiBaseUrl) {
    return (
      <AuthPanel logoUrl={logoLightUrl}>
        <p>The API address is not configured for this desktop build.</p>
      </AuthPanel>
    );
  }

  const completeSignIn = () => {
    resetSession();
    setCredentialAccessDenied(false);
    setSignedIn(true);
    setRoute(DEFAULT_ROUTE);
    trackEvent("desktop_authenticated", {
      eventId: "desktop_authenticated",
      action: "authenticate",
      outcome: "authenticated",
      platform: "desktop",
    });
  };

  const runBusy = async (flow: () => Promise<void>) => {
    setBusy(true);
    setMessage(null);
    try {
      await flow();
    } finally {
      setBusy(false);
    }
  };

  const onSignIn = () =>
    runBusy(async () => {
      try {
        const answer = signInAnswerSchema().parse(await invoke("sign_in"));
        if (answer.outcome === "credential_access_denied") {
          setCredentialAccessDenied(true);
          setMessage(answer.message ? answer.message : CREDENTIAL_STORE_MESSAGE);
          return;
        }
        completeSignIn();
      } catch (error) {
        setMessage(shellMessage(error, SIGN_IN_FAILED));
      }
    });

  const onBrowserSignIn = () =>
    runBusy(async () => {
      try {
        await invoke("sign_in_browser");
        completeSignIn();
      } catch (error) {
        setMessage(shellMessage(error, SIGN_IN_FAILED));
      }
    });

  const onSwitch = () =>
    runBusy(async () => {
      try {
        await invoke("switch_organization");
        resetSession();
        setScope(nextOrganizationScope());
        setRoute(DEFAULT_ROUTE);
        setMessage("This desktop is now using the organization you selected.");
      } catch (error) {
        setMessage(shellMessage(error, "The organization could not be changed."));
      }
    });

  const onSignOut = () =>
    runBusy(async () => {
      let revocation: string;
      try {
        revocation = signOutAnswerSchema().parse(await invoke("sign_out")).revocation;
      } catch (error) {
        setRoute("/settings");
        setMessage(shellMessage(error, "Sign-out could not be completed."));
        return;
      }
      resetSession();
      forgetEventId("desktop_authenticated");
      setAutomaticSignIn(false);
      setCredentialAccessDenied(false);
      setSignedIn(false);
      setRoute(DEFAULT_ROUTE);
      if (revocation === "unavailable") {
        setMessage("This computer is signed out. The sign-in grant could not be revoked.");
      }
    });

  const onAutomaticSignIn = (enabled: boolean) => {
    setAutomaticSignIn(enabled);
    invoke("set_automatic_sign_in", { enabled }).catch((error: unknown) => {
      setAutomaticSignIn(!enabled);
      setMessage(shellMessage(error, "Automatic sign-in could not be saved."));
    });
  };

  const onBackgroundRunning = (enabled: boolean) => {
    setBackgroundRunning(enabled);
    invoke("set_background_running", { enabled }).catch((error: unknown) => {
      setBackgroundRunning(!enabled);
      setMessage(shellMessage(error, "Background running could not be saved."));
    });
  };

  if (!signedIn) {
    return (
      <SignInScreen
        logoUrl={logoLightUrl}
        oauthConfigured={config.oauthConfigured}
        busy={busy}
        message={message}
        automaticSignIn={automaticSignIn}
        credentialAccessDenied={credentialAccessDenied}
        platform={config.platform}
        onSignIn={onSignIn}
        onBrowserSignIn={onBrowserSignIn}
        onAutomaticSignIn={onAutomaticSignIn}
      />
    );
  }

  const { path, search } = splitRoute(route);
  const account = (
    <button type="button" className="quiet-button lockup-button" disabled={busy} onClick={onSignOut}>
      Sign out
    </button>
  );
  const settings = (
    <SettingsScreen
      search={search}
      busy={busy}
      message={message}
      automaticSignIn={automaticSignIn}
      backgroundRunning={backgroundRunning}
      backgroundSupported={config.backgroundSupported}
      nativeNotificationsSupported={config.nativeNotificationsSupported}
      platform={config.platform}
      onAutomaticSignIn={onAutomaticSignIn}
      onBackgroundRunning={onBackgroundRunning}
      onTab={(tab: SettingsTab) => setRoute(`/settings?tab=${tab}`)}
      onSwitch={onSwitch}
      onSignOut={onSignOut}
    />
  );
  return (
    <OrganizationScopeContext.Provider value={scope}>
      <SectionRouter path={path} search={search} navigate={navigate} account={account} settings={settings} />
    </OrganizationScopeContext.Provider>
  );
}
