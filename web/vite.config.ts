import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import { directReactBindings } from "./build-plugins/directReactBindings.ts";

// The first view's code is a chunk of its own, imported by the start script once it has sent its
// first command; listing it in the page lets the web view fetch it alongside the start script.
function preloadFirstView(): Plugin {
  return {
    name: "preload-first-view",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        const chunk = Object.values(context.bundle ?? {}).find(
          (item) => item.type === "chunk" && item.facadeModuleId?.endsWith("/src/app/view.tsx"),
        );
        if (!chunk) return [];
        return [
          {
            tag: "link",
            attrs: { rel: "modulepreload", crossorigin: true, href: `/${chunk.fileName}` },
            injectTo: "head",
          },
        ];
      },
    },
  };
}

// Vite wraps every dynamic import in its preload helper, which would fetch the chunk's script
// and style dependencies ahead of it. Here it has nothing to fetch: script preloading is off
// (below) and all styles are one sheet the page document loads, so its only work would be
// calling the import. Vite still ships the full helper in the start-up script (vitejs/vite#13952),
// so this build supplies a helper that just makes the call.
const PRELOAD_HELPER_ID = "\0vite/preload-helper.js";
const plainDynamicImports = {
  name: "quorvane:plain-dynamic-imports",
  enforce: "pre",
  load(id: string) {
    return id === PRELOAD_HELPER_ID ? "export const __vitePreload = (load) => load();" : null;
  },
};

export default defineConfig({
  base: "/",
  plugins: [
    plainDynamicImports,
    directReactBindings({
      react: fileURLToPath(new URL("./src/lib/reactBindings.ts", import.meta.url)),
      "react/jsx-runtime": fileURLToPath(new URL("./src/lib/jsxRuntime.ts", import.meta.url)),
    }),
    preloadFirstView(),
  ],
  build: {
    outDir: "dist/desktop",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // The shell's policy admits only same-origin scripts: no inline preload helper. Screen
    // chunks are few and served from the shell itself, so they load without preload hints.
    modulePreload: false,
    // One style sheet for every screen, so no chunk ever waits on styles of its own.
    cssCodeSplit: false,
    target: "es2022",
    rollupOptions: {
      output: {
        // Name each screen group's chunk after its group, so the size report reads plainly.
        chunkFileNames: (chunk: { name: string; facadeModuleId: string | null }) => {
          const group = /features\/([^/]+)\/section\.tsx$/.exec(chunk.facadeModuleId ?? "")?.[1];
          return `assets/${group ?? chunk.name}-[hash].js`;
        },
      },
    },
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.mjs", "build-plugins/**/*.test.ts"],
    restoreMocks: true,
    // Screens load their modules on demand and type through user-event; on a busy machine that can
    // pass the default five seconds without anything being wrong.
    testTimeout: 15000,
    setupFiles: ["src/test/setup.ts"],
    // The style sheet's own text, for the test that reads its colours.
    css: { include: [/src\/styles\.css/] },
  },
} as never);
