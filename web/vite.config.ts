import { defineConfig } from "vite";

export default defineConfig({
  base: "/",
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
