import { AutomaticSignIn } from "./AutomaticSignIn";

export interface SignInScreenProps {
  logoUrl: string;
  oauthConfigured: boolean;
  busy: boolean;
  message: string | null;
  automaticSignIn: boolean;
  credentialAccessDenied: boolean;
  platform: string;
  onSignIn: () => void;
  onBrowserSignIn: () => void;
  onAutomaticSignIn: (enabled: boolean) => void;
}

/** The centred panel shared by the sign-in screen and the start panels. */
export function AuthPanel({ logoUrl, children }: { logoUrl: string; children: React.ReactNode }) {
  return (
    <main className="auth-screen">
      <div className="auth-panel">
        <img src={logoUrl} alt="Quorvane" />
        {children}
      </div>
    </main>
  );
}

export function SignInScreen(props: SignInScreenProps) {
  const signInDisabled = props.busy || !props.oauthConfigured;
  return (
    <AuthPanel logoUrl={props.logoUrl}>
      <p className="tagline">
        The web changes.
        <br />
        Quorvane remembers.
      </p>
      {props.credentialAccessDenied ? (
        <>
          <button type="button" className="primary-button" disabled={signInDisabled} onClick={props.onBrowserSignIn}>
            {props.busy ? "Waiting for the browser…" : "Sign in with browser"}
          </button>
          <button type="button" className="quiet-button" disabled={signInDisabled} onClick={props.onSignIn}>
            Try saved sign-in
          </button>
        </>
      ) : (
        <button type="button" className="primary-button" disabled={signInDisabled} onClick={props.onSignIn}>
          {props.busy ? "Signing in…" : "Sign in"}
        </button>
      )}
      <AutomaticSignIn checked={props.automaticSignIn} disabled={props.busy} onChange={props.onAutomaticSignIn} />
      {!props.oauthConfigured && <p>Desktop sign-in is not configured.</p>}
      {props.message && <p role="status">{props.message}</p>}
    </AuthPanel>
  );
}
