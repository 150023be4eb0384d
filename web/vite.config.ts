import { defineConfig } from "vite";

export default defineConfig({
  base: "/",
  build: {
    outDir: "dist/desktop",
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
} as never);
