// Words that mark a text as possibly carrying a credential. Such a text is never
// shown to the user, whatever command produced it.
const CREDENTIAL_WORDS = [
  "bearer",
  "access_token",
  "refresh_token",
  "client_secret",
  "authorization code",
  "sk_live_",
  "sk_test_",
  "pk_live_",
  "pk_test_",
  "code=",
];

/** The text a command rejected with, when it is safe to show; otherwise the fallback. */
export function shellMessage(rejection: unknown, fallback: string): string {
  if (typeof rejection !== "string" || rejection.trim() === "") return fallback;
  const lower = rejection.toLowerCase();
  return CREDENTIAL_WORDS.some((word) => lower.includes(word)) ? fallback : rejection;
}
