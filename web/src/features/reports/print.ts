// Printing goes through the web view's own print (the system print dialog). The screen holds two
// kinds of document, the period report and an opened generated report; the one being printed is
// named on the root element so that the print style leaves the other out.

export type PrintTarget = "report" | "run";

export function printDocument(target: PrintTarget): void {
  const root = document.documentElement;
  root.dataset.printTarget = target;
  const done = () => {
    window.removeEventListener("afterprint", done);
    if (root.dataset.printTarget === target) delete root.dataset.printTarget;
  };
  window.addEventListener("afterprint", done);
  window.print();
}
