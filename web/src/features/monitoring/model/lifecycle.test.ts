import { describe, expect, it } from "vitest";
import { monitorMenuItems } from "./lifecycle";
import type { MonitorState } from "./monitoredPages";

type Case = [string, boolean, MonitorState, boolean, boolean, boolean, boolean, string[]];

describe("monitorMenuItems", () => {
  it.each<Case>([
    ["active with baseline", true, "active", true, false, true, true, ["Capture History", "Geographic Capture", "Pause", "Archive", "Replace Page"]],
    ["active without baseline", true, "active", false, false, true, true, ["Capture History", "Geographic Capture", "Pause", "Archive", "Correct URL"]],
    ["paused", true, "paused", true, false, true, false, ["Capture History", "Geographic evidence", "Resume", "Archive", "Replace Page"]],
    ["archived with baseline", true, "archived", true, false, true, false, ["Capture History", "Geographic evidence", "Restore", "Replace Page"]],
    ["archived without baseline", true, "archived", false, false, true, false, ["Capture History", "Geographic evidence", "Restore"]],
    ["archived, no canManage", false, "archived", true, false, true, false, ["Capture History", "Geographic evidence"]],
    ["no geographic item", true, "active", true, false, false, true, ["Capture History", "Pause", "Archive", "Replace Page"]],
  ])("%s", (_, canManage, state, hasBaseline, companyArchived, geographic, monitoring, labels) => {
    const items = monitorMenuItems(canManage, state, hasBaseline, companyArchived, geographic, monitoring);
    expect(items.map((item) => item.label)).toEqual(labels);
    expect(items.some((item) => item.disabled)).toBe(false);
  });

  it("offers Resume disabled with a hint when the company is archived", () => {
    const items = monitorMenuItems(true, "paused", false, true, true, false);
    expect(items.find((item) => item.id === "resume")).toEqual({
      id: "resume",
      label: "Resume",
      disabled: true,
      hint: "Company is archived",
    });
  });

  it("takes the company rows' history label", () => {
    expect(monitorMenuItems(false, "active", true, false, true, true, "Check History")[0]).toEqual({
      id: "history",
      label: "Check History",
    });
  });
});
