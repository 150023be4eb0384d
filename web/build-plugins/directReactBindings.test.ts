import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";
import { afterAll, describe, expect, it } from "vitest";
import { directReactBindings } from "./directReactBindings";

// A stand-in that lacks useTransition, and page modules that reach React in every form of import.
const dir = mkdtempSync(join(tmpdir(), "react-bindings-"));
const standIn = join(dir, "bindings.js");
writeFileSync(standIn, "export const useState = () => 'state';\n");

afterAll(() => rmSync(dir, { recursive: true, force: true }));

async function buildPage(name: string, code: string): Promise<void> {
  const entry = join(dir, `${name}.js`);
  writeFileSync(entry, code);
  await build({
    root: dir,
    configFile: false,
    logLevel: "silent",
    plugins: [directReactBindings({ react: standIn })],
    build: { write: false, lib: { entry, formats: ["es"] } },
  });
}

describe("directReactBindings", () => {
  it.each([
    ["a named import", 'import { useTransition } from "react"; console.log(useTransition);'],
    ["a default import", 'import React from "react"; console.log(React);'],
    ["a namespace member", 'import * as React from "react"; console.log(React.useTransition);'],
    ["a namespace member by its quoted name", 'import * as React from "react"; console.log(React["useTransition"]);'],
    ["a re-export", 'export { useTransition } from "react";'],
    ["a dynamic import", 'import("react").then((React) => console.log(React.useTransition));'],
  ])("fails the build for %s of a name the stand-in lacks", async (form, code) => {
    await expect(buildPage(form.replaceAll(" ", "-"), code)).rejects.toThrow(/useTransition|default|dynamic import/);
  });

  it.each([
    ["a named import", 'import { useState } from "react"; console.log(useState);'],
    ["a namespace member", 'import * as React from "react"; console.log(React.useState);'],
  ])("builds %s of a name the stand-in has", async (form, code) => {
    await expect(buildPage(`present-${form.replaceAll(" ", "-")}`, code)).resolves.toBeUndefined();
  });
});
