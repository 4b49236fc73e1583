/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// react-router publishes its production build (no development warnings) only by path; the
// script takes it, the tests keep the development build and its warnings.
const ROUTER_PRODUCTION = decodeURIComponent(
  new URL("./node_modules/react-router/dist/production/index.mjs", import.meta.url).pathname,
);

function routerForTheScript(): Plugin {
  return {
    name: "vellacorde-router-for-the-script",
    apply: "build",
    config: () => ({ resolve: { alias: [{ find: /^react-router$/, replacement: ROUTER_PRODUCTION }] } }),
  };
}

// The native half embeds exactly what this build writes: one page, one script, one
// stylesheet. Keep it that way (no chunks, no split CSS, nothing copied from public/).
export default defineConfig({
  plugins: [react(), tailwindcss(), routerForTheScript()],
  publicDir: false,
  build: {
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rolldownOptions: {
      output: { codeSplitting: false },
    },
  },
  test: {
    environment: "happy-dom",
    include: ["tests/**/*.test.{ts,tsx}"],
    setupFiles: ["tests/setup.ts"],
    restoreMocks: true,
    // A busy machine (a parallel build) slows typing through the screens several times over:
    // the limits stop a hung test, they are not the speed a test must reach.
    testTimeout: 30_000,
  },
});
