// Figures of the Monitored Pages screen with the stand-in service seeded with 5,000 generated
// monitored pages: the first render, a search keystroke and a poll whose answer changes nothing.
// Prints its figures; asserts nothing about time.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { Profiler } from "react";
import { afterAll, beforeAll, it, vi } from "vitest";
import { setAccessTokenSource, setApiBase, setApiTransport, type ApiAnswerRecord } from "../../web/src/lib/api/client";
import { MonitoredPagesScreen } from "../../web/src/features/monitoring/components/MonitoredPagesScreen";
// @ts-expect-error: the stand-in service is plain JavaScript
import { createStandInService } from "../../tools/stand-in-service/src/server.mjs";
import { createHash, randomBytes } from "node:crypto";
import { request } from "node:http";

const PAGES = 5000;

// Counts row renders, to show that an unchanged poll renders none.
const rowRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock("../../web/src/features/monitoring/components/MonitorRow", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../web/src/features/monitoring/components/MonitorRow")>();
  return {
    ...actual,
    MonitorRow: (props: Parameters<typeof actual.MonitorRow>[0]) => {
      rowRenders.count += 1;
      return actual.MonitorRow(props);
    },
  };
});
let service: { listen(port: number): Promise<string>; close(): Promise<void>; clientId: string };
let answer: ApiAnswerRecord;

interface Raw {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  body: Buffer;
}

// Plain loopback HTTP (the DOM's own fetch here refuses cross-origin reads).
function http(url: string, options: { method?: string; headers?: Record<string, string>; body?: string } = {}): Promise<Raw> {
  return new Promise((resolve, reject) => {
    const req = request(url, { method: options.method ?? "GET", headers: options.headers }, (res) => {
      const chunks: Buffer[] = [];
      res.on("data", (c: Buffer) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode ?? 0, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on("error", reject);
    req.end(options.body);
  });
}

// The code flow of the stand-in identity provider, for a token of the bench's own.
async function accessToken(base: string, clientId: string): Promise<string> {
  const verifier = randomBytes(32).toString("base64url");
  const redirectUri = "http://127.0.0.1:9/callback";
  const authorize = new URL(`${base}/oauth/authorize`);
  const params = {
    response_type: "code",
    client_id: clientId,
    redirect_uri: redirectUri,
    state: "bench",
    code_challenge: createHash("sha256").update(verifier).digest("base64url"),
    code_challenge_method: "S256",
  };
  for (const [k, v] of Object.entries(params)) authorize.searchParams.append(k, v);
  const location = String((await http(authorize.href)).headers.location);
  const code = new URL(location).searchParams.get("code") ?? "";
  const form = new URLSearchParams({ grant_type: "authorization_code", code, redirect_uri: redirectUri, client_id: clientId, code_verifier: verifier });
  const token = await http(`${base}/oauth/token`, {
    method: "POST",
    headers: { "content-type": "application/x-www-form-urlencoded" },
    body: form.toString(),
  });
  return (JSON.parse(token.body.toString("utf8")) as { access_token: string }).access_token;
}

// One GET of the list from the stand-in service, as the shell would carry it.
async function fetchList(base: string, token: string): Promise<ApiAnswerRecord> {
  const res = await http(`${base}/v1/monitoring/actions`, { headers: { authorization: `Bearer ${token}` } });
  return { status: res.status, contentType: String(res.headers["content-type"] ?? ""), bodyBase64: res.body.toString("base64"), workspaceId: null };
}

beforeAll(async () => {
  service = createStandInService({ monitorCount: PAGES });
  const base = await service.listen(0);
  const access_token = await accessToken(base, service.clientId);
  const started = performance.now();
  answer = await fetchList(base, access_token);
  const fetched = performance.now() - started;
  console.log(`list answer: ${(Buffer.from(answer.bodyBase64, "base64").length / 1024).toFixed(0)} KiB, fetched in ${fetched.toFixed(1)} ms`);
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "visible" });
  // No layout here: the rows shown stay at the first step instead of growing on their own.
  vi.stubGlobal(
    "IntersectionObserver",
    class {
      observe() {}
      disconnect() {}
    },
  );
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
  setApiBase("https://bench.invalid");
  setAccessTokenSource(async () => "token");
  // The shell's answer, handed over at once: what is measured is the page's own work.
  setApiTransport(async () => answer);
});

afterAll(async () => {
  vi.useRealTimers();
  await service.close();
});

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;

it("prints the figures", async () => {
  let commits = 0;
  let commitMs = 0;
  const onRender = (_: string, __: string, actual: number) => {
    commits += 1;
    commitMs += actual;
  };
  const tree = (
    <Profiler id="pages" onRender={onRender}>
      <MonitoredPagesScreen />
    </Profiler>
  );

  const first = performance.now();
  await act(async () => {
    render(tree);
  });
  await act(async () => {
    await screen.findByText("Check all now", undefined, { timeout: 60_000 });
  });
  const firstMs = performance.now() - first;
  const rows = document.querySelectorAll(".monitor-row").length;
  console.log(`first render: ${firstMs.toFixed(1)} ms wall (answer decoded, checked and ${rows} rows rendered); React commit time ${commitMs.toFixed(1)} ms in ${commits} commits (target under 300 ms)`);

  const search = screen.getByRole("searchbox");
  const keystrokes: number[] = [];
  for (const text of ["s", "si", "sit", "site", "site-1", "site-12", "site-1", "site", ""]) {
    const start = performance.now();
    await act(async () => {
      fireEvent.change(search, { target: { value: text } });
    });
    keystrokes.push(performance.now() - start);
  }
  console.log(
    `search keystroke: median ${median(keystrokes).toFixed(1)} ms, slowest ${Math.max(...keystrokes).toFixed(1)} ms over ${keystrokes.length} edits (target under 50 ms)`,
  );

  const polls: number[] = [];
  let pollCommits = 0;
  rowRenders.count = 0;
  for (let i = 0; i < 5; i += 1) {
    commits = 0;
    const start = performance.now();
    await act(async () => {
      vi.advanceTimersByTime(5000);
    });
    // Let the answer be decoded, checked and merged.
    await act(async () => {
      for (let k = 0; k < 20; k += 1) await Promise.resolve();
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    polls.push(performance.now() - start);
    pollCommits += commits;
  }
  console.log(
    `unchanged poll: median ${median(polls).toFixed(1)} ms (decode, check and compare ${PAGES}+ pages), ${pollCommits} React commits and ${rowRenders.count} row renders over ${polls.length} polls (target under 16 ms)`,
  );
});
