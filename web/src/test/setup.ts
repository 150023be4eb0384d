import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";
import { resetAnalyticsForTests } from "../lib/analytics";
import { resetApiClientForTests } from "../lib/api/client";
import { setInvokeForTests } from "../lib/shell";

// Waits end when the awaited text shows; the limit only has to outlast a busy machine.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => {
  cleanup();
  resetApiClientForTests();
  resetAnalyticsForTests();
  setInvokeForTests(null);
  window.sessionStorage.clear();
  window.localStorage.clear();
  delete window.orvelline;
});
