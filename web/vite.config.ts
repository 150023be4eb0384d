import { defineConfig } from "vite";

export default defineConfig({
  base: "/",
  build: {
    outDir: "dist/desktop",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // The shell's policy admits only same-origin scripts: no inline preload helper. Screen
    // chunks are few and served from the shell itself, so they load without preload hints.
    modulePreload: false,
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
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.mjs"],
    restoreMocks: true,
    setupFiles: ["src/test/setup.ts"],
  },
} as never);
