// What other screens use of sign-in: the automatic sign-in choice of Settings.
export { AutomaticSignIn } from "./components/AutomaticSignIn";
