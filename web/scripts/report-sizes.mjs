// Prints the size of every built page file, raw and compressed, after `vite build`, and names
// the start-up scripts (the ones the page document loads or preloads) apart from the chunks
// loaded on demand.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

// The built page folder; a test may name another one.
const root = process.argv[2] ?? new URL("../dist/desktop/", import.meta.url).pathname;

function walk(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? walk(path) : [path];
  });
}

/** The module scripts that the page document itself loads, or preloads because start-up needs them. */
function startupScripts() {
  const html = readFileSync(join(root, "index.html"), "utf8");
  const names = new Set();
  const loaded = html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"[^>]*>/g);
  const preloaded = html.matchAll(/<link\b(?=[^>]*\brel="modulepreload")[^>]*\bhref="([^"]+)"[^>]*>/g);
  for (const match of [...loaded, ...preloaded]) {
    const src = match[1];
    if (/^[a-z]+:\/\//i.test(src)) continue; // the analytics script is not ours
    names.add(src.replace(/^\.?\//, ""));
  }
  return names;
}

const startup = startupScripts();
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`.padStart(11);
const rows = walk(root)
  .sort()
  .map((path) => {
    const data = readFileSync(path);
    const brotli = brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    const name = relative(root, path);
    const role = startup.has(name) ? "start-up" : name.endsWith(".js") ? "on demand" : "";
    return { name, role, raw: data.length, gzip: gzipSync(data, { level: 9 }).length, brotli };
  });

console.log(`${"file".padEnd(48)}${"role".padEnd(11)}${"raw".padStart(11)}${"gzip".padStart(11)}${"brotli".padStart(11)}`);
for (const row of rows) {
  console.log(`${row.name.padEnd(48)}${row.role.padEnd(11)}${kb(row.raw)}${kb(row.gzip)}${kb(row.brotli)}`);
}
const scripts = rows.filter((row) => row.name.endsWith(".js"));
const sum = (list) => list.reduce((total, row) => total + row.raw, 0);
const first = scripts.filter((row) => row.role === "start-up");
for (const row of first) console.log(`start-up script ${row.name}: ${kb(row.raw).trim()} before compression`);
if (first.length === 0) console.log("start-up script: none found in index.html");
else console.log(`start-up scripts together: ${kb(sum(first)).trim()} before compression`);
console.log(`${scripts.length - first.length} chunks loaded on demand: ${kb(sum(scripts) - sum(first)).trim()} before compression`);
console.log(`script total ${kb(sum(scripts)).trim()} before compression (goal: under 450 KB)`);
