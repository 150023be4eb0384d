/** The loading look shared by every screen: a state box announced politely. */
export function LoadingState({ text }: { text: string }) {
  return (
    <div className="company-state" role="status">
      {text}
    </div>
  );
}
