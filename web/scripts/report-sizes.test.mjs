import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it } from "vitest";

const SCRIPT = join(dirname(fileURLToPath(import.meta.url)), "report-sizes.mjs");
let dir = "";

afterEach(() => {
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe("report-sizes", () => {
  it("prints every chunk's size and names the start-up scripts, preloaded ones included", () => {
    dir = mkdtempSync(join(tmpdir(), "sizes-"));
    mkdirSync(join(dir, "assets"));
    writeFileSync(
      join(dir, "index.html"),
      '<script async src="https://cdn.example.test/script.js"></script><script type="module" crossorigin src="/assets/index-A1.js"></script>' +
        '<link rel="modulepreload" crossorigin href="/assets/view-D4.js">',
    );
    writeFileSync(join(dir, "assets", "index-A1.js"), "x".repeat(2048));
    writeFileSync(join(dir, "assets", "companies-B2.js"), "y".repeat(1024));
    writeFileSync(join(dir, "assets", "help-C3.js"), "z".repeat(512));
    writeFileSync(join(dir, "assets", "view-D4.js"), "v".repeat(3072));
    const out = execFileSync(process.execPath, [SCRIPT, dir], { encoding: "utf8" });
    const line = (name) => out.split("\n").find((row) => row.startsWith(name)) ?? "";
    expect(line("assets/index-A1.js")).toMatch(/start-up\s+2\.0 KB/);
    expect(line("assets/companies-B2.js")).toMatch(/on demand\s+1\.0 KB/);
    expect(line("assets/help-C3.js")).toMatch(/on demand\s+0\.5 KB/);
    // A preloaded chunk is fetched at start-up as surely as the entry script.
    expect(line("assets/view-D4.js")).toMatch(/start-up\s+3\.0 KB/);
    expect(out).toContain("start-up script assets/index-A1.js: 2.0 KB before compression");
    expect(out).toContain("start-up scripts together: 5.0 KB before compression");
    expect(out).toContain("2 chunks loaded on demand: 1.5 KB before compression");
  });
});
