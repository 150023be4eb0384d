import { defineConfig, type Plugin } from "vite";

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

export default defineConfig({
  base: "/",
  plugins: [preloadFirstView()],
  build: {
    outDir: "dist/desktop",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // The shell's policy admits only same-origin scripts: no inline preload helper.
    modulePreload: { polyfill: false },
    target: "es2022",
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    setupFiles: ["src/test/setup.ts"],
  },
} as never);
