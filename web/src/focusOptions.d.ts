// The engine's focus() takes `focusVisible`, which the DOM typings of this TypeScript lack.
interface FocusOptions {
  focusVisible?: boolean;
}
