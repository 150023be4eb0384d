import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";
import { resetAnalyticsForTests } from "../lib/analytics";
import { resetApiClientForTests } from "../lib/api/client";
import { setInvokeForTests } from "../lib/shell";

afterEach(() => {
  cleanup();
  resetApiClientForTests();
  resetAnalyticsForTests();
  setInvokeForTests(null);
  window.sessionStorage.clear();
  window.localStorage.clear();
  delete window.orvelline;
});
