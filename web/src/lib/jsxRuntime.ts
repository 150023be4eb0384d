// The build routes the page's JSX through this module (vite.config.ts). React ships its JSX runtime
// as CommonJS, and a bundled call into a CommonJS module reads a property of the module object at
// every call site, `(0,r.jsx)(…)`, over a thousand times across the page. Exported as plain
// bindings, each function is one short name wherever it is called.
import * as runtime from "react/jsx-runtime";

export const jsx = runtime.jsx;
export const jsxs = runtime.jsxs;
export const Fragment = runtime.Fragment;
