import { describe, expect, it, vi } from "vitest";
import { readLocal, readSession, writeLocal, writeSession } from "./storage";

const areas = [
  ["local", "localStorage", readLocal, writeLocal],
  ["session", "sessionStorage", readSession, writeSession],
] as const;

describe("storage helper", () => {
  it.each(areas)("%s: writes and reads back, and an absent key reads null", (_name, which, read, write) => {
    write("k", "v");
    expect(window[which].getItem("k")).toBe("v");
    expect(read("k")).toBe("v");
    expect(read("absent")).toBeNull();
  });

  it.each(areas)("%s: refused access reads null and writes nothing, without throwing", (_name, which, read, write) => {
    const storage = window[which];
    const getItem = vi.spyOn(storage, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    const setItem = vi.spyOn(storage, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(read("k")).toBeNull();
    expect(() => write("k", "v")).not.toThrow();
    getItem.mockRestore();
    setItem.mockRestore();
    expect(window[which].getItem("k")).toBeNull();
  });

  it.each(areas)("%s: a window without the storage area reads null", (_name, which, read, write) => {
    vi.spyOn(window, which, "get").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(read("k")).toBeNull();
    expect(() => write("k", "v")).not.toThrow();
    vi.restoreAllMocks();
  });
});
