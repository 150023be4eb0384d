import { act, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { settle } from "../../../test/deferred";
import { page } from "../test/fixtures";
import { fakeIntervals, monitoringService, until, visibleDocument } from "../test/service";
import type * as RowModule from "./MonitorRow";
import { MonitoredPagesScreen, ROW_STEP } from "./MonitoredPagesScreen";

const renders = vi.hoisted(() => ({ count: 0 }));
vi.mock("./MonitorRow", async (importOriginal) => {
  const actual = await importOriginal<typeof RowModule>();
  return {
    ...actual,
    MonitorRow: (props: RowModule.MonitorRowProps) => {
      renders.count += 1;
      return actual.MonitorRow(props);
    },
  };
});

beforeEach(() => {
  visibleDocument();
  fakeIntervals();
});
afterEach(() => {
  vi.useRealTimers();
});

it("re-renders no row for a poll that changes nothing, and only the changed row for one that does", async () => {
  const pages = () => Array.from({ length: 40 }, (_, i) => page({ id: `p${i}`, url: `https://a.example/page-${i}` }));
  const service = monitoringService(pages());
  render(<MonitoredPagesScreen />);
  await screen.findByText("Check all now", undefined, { timeout: 15_000 });
  expect(screen.getAllByRole("article")).toHaveLength(40);

  renders.count = 0;
  service.state.pages = pages();
  await act(async () => vi.advanceTimersByTime(5000));
  await settle();
  expect(service.calls("GET /v1/monitoring/actions")).toHaveLength(2);
  expect(renders.count).toBe(0);

  service.state.pages = pages().map((p) => (p.id === "p7" ? { ...p, busy: true } : p));
  await act(async () => vi.advanceTimersByTime(5000));
  await waitFor(() => expect(renders.count).toBe(1));
});

it("renders a long list a step at a time as its end comes near", async () => {
  const observed: { callback: IntersectionObserverCallback; target: Element | null }[] = [];
  vi.stubGlobal(
    "IntersectionObserver",
    class {
      entry: { callback: IntersectionObserverCallback; target: Element | null };
      constructor(callback: IntersectionObserverCallback) {
        this.entry = { callback, target: null };
        observed.push(this.entry);
      }
      observe(target: Element) {
        this.entry.target = target;
      }
      disconnect() {
        this.entry.target = null;
      }
    },
  );
  monitoringService(Array.from({ length: ROW_STEP * 2 + 10 }, (_, i) => page({ id: `p${i}`, url: `https://a.example/page-${i}` })));
  render(<MonitoredPagesScreen />);
  await screen.findByText("Check all now", undefined, { timeout: 15_000 });
  expect(screen.getAllByRole("article")).toHaveLength(ROW_STEP);
  // The sentinel starts looking once its effect has run.
  const near = async () => {
    await until(() => observed.some((o) => o.target !== null));
    const live = observed.filter((o) => o.target !== null).at(-1)!;
    act(() => live.callback([{ isIntersecting: true, target: live.target! } as IntersectionObserverEntry], {} as IntersectionObserver));
  };
  await near();
  expect(screen.getAllByRole("article")).toHaveLength(ROW_STEP * 2);
  await near();
  expect(screen.getAllByRole("article")).toHaveLength(ROW_STEP * 2 + 10);
  expect(observed.filter((o) => o.target !== null)).toHaveLength(0);
  vi.unstubAllGlobals();
}, 30_000);
