// Prints the size of every built page file, raw and compressed, after `vite build`.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const root = new URL("../dist/desktop/", import.meta.url).pathname;

function walk(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? walk(path) : [path];
  });
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`.padStart(11);
const rows = walk(root)
  .sort()
  .map((path) => {
    const data = readFileSync(path);
    const brotli = brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    return { name: relative(root, path), raw: data.length, gzip: gzipSync(data, { level: 9 }).length, brotli };
  });

console.log(`${"file".padEnd(48)}${"raw".padStart(11)}${"gzip".padStart(11)}${"brotli".padStart(11)}`);
for (const row of rows) console.log(`${row.name.padEnd(48)}${kb(row.raw)}${kb(row.gzip)}${kb(row.brotli)}`);
const scripts = rows.filter((row) => row.name.endsWith(".js"));
const scriptBytes = scripts.reduce((sum, row) => sum + row.raw, 0);
console.log(`script total ${kb(scriptBytes).trim()} before compression (goal: under 450 KB)`);
