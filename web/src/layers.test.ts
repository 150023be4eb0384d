import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

// Shared code serves every screen group and knows none: a module under lib/ or components/ that
// imports from features/ ties the shared layer to one screen's records and code.
const SRC = dirname(fileURLToPath(import.meta.url));
const FEATURES = join(SRC, "features");
const SHARED = ["lib", "components"];

// Every place a module names another: static imports and re-exports (with or without bindings),
// dynamic imports, and the module mocks of tests.
const SPECIFIERS = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+|\bvi\.mock\(\s*)["']([^"']+)["']/g;

function modulesUnder(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return modulesUnder(path);
    return /\.(ts|tsx)$/.test(entry.name) ? [path] : [];
  });
}

/** The specifiers in a module's text that reach into features/, read as from the file at path. */
function importsOfFeatures(path: string, text: string): string[] {
  return [...text.matchAll(SPECIFIERS)]
    .map((match) => match[1]!)
    .filter((specifier) => specifier.startsWith(".") && !relative(FEATURES, resolve(dirname(path), specifier)).startsWith(".."));
}

describe("shared layers", () => {
  it.each([
    ["a type import", 'import type { Company } from "../../features/companies/api/records";', 1],
    ["a re-export", 'export { CompaniesScreen } from "../../features/companies/components/CompaniesScreen";', 1],
    ["a dynamic import", 'const section = () => import("../../features/help/section");', 1],
    ["a side-effect import", 'import "../../features/help/catalogue/content";', 1],
    ["a shared module", 'import { failureMessage } from "./failureMessage";\nimport { useState } from "react";', 0],
  ])("finds %s of a feature", (_form, text, found) => {
    expect(importsOfFeatures(join(SRC, "lib", "api", "example.ts"), text)).toHaveLength(found);
  });

  it.each(SHARED)("no module under %s/ imports from features/", (folder) => {
    const faults = modulesUnder(join(SRC, folder)).flatMap((path) =>
      importsOfFeatures(path, readFileSync(path, "utf8")).map((specifier) => `${relative(SRC, path)}: ${specifier}`),
    );
    expect(faults).toEqual([]);
  });
});
