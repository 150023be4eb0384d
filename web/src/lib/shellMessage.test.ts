import { describe, expect, it } from "vitest";
import { shellMessage } from "./shellMessage";

const FALLBACK = "Sign-in could not be completed.";

describe("shellMessage", () => {
  it.each([
    ["Sign-in was cancelled.", "Sign-in was cancelled."],
    ["The browser could not be opened.", "The browser could not be opened."],
    ["", FALLBACK],
    ["   \n", FALLBACK],
    ["Bearer abc.def", FALLBACK],
    ["the access_token expired", FALLBACK],
    ["REFRESH_TOKEN missing", FALLBACK],
    ["client_secret wrong", FALLBACK],
    ["bad Authorization Code", FALLBACK],
    ["key sk_live_123", FALLBACK],
    ["key SK_TEST_123", FALLBACK],
    ["key pk_live_123", FALLBACK],
    ["key pk_test_123", FALLBACK],
    ["callback?code=abc", FALLBACK],
    ["Code = fine", "Code = fine"],
  ])("%j gives %j", (rejection, expected) => {
    expect(shellMessage(rejection, FALLBACK)).toBe(expected);
  });

  it.each([[new Error("Sign-in was cancelled.")], [null], [undefined], [42], [{ message: "x" }]])(
    "a rejection that is not text (%o) gives the fallback",
    (rejection) => {
      expect(shellMessage(rejection, FALLBACK)).toBe(FALLBACK);
    },
  );
});
