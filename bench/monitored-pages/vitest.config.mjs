import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// The Monitored Pages benchmark runs the page's own screen in a DOM, outside the test suite.
export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  test: {
    environment: 'happy-dom',
    include: ['bench/monitored-pages/*.bench.tsx'],
    testTimeout: 120_000,
  },
});
