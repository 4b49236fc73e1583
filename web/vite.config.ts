/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// react-router publishes its production build (no development warnings) only by path; the
// script takes it, the tests keep the development build and its warnings.
const routerBuild = (kind: "production" | "development") =>
  decodeURIComponent(new URL(`./node_modules/react-router/dist/${kind}/index.mjs`, import.meta.url).pathname);
const ROUTER_PRODUCTION = routerBuild("production");
const TESTING_LIBRARY = decodeURIComponent(new URL("./tests/support/testingLibrary.ts", import.meta.url).pathname);

function routerForTheScript(): Plugin {
  return {
    name: "vellacorde-router-for-the-script",
    apply: "build",
    config: () => ({ resolve: { alias: [{ find: /^react-router$/, replacement: ROUTER_PRODUCTION }] } }),
  };
}

// The page runs on preact/compat, which takes React's API at a fraction of react-dom's size.
// The tests resolve the same way (and run the libraries that import React through Vite), so
// they exercise the runtime the app ships.
const RUNTIME = [
  { find: /^react$/, replacement: "preact/compat" },
  { find: /^react-dom$/, replacement: "preact/compat" },
  { find: /^react-dom\/client$/, replacement: "preact/compat/client" },
  { find: /^react-dom\/test-utils$/, replacement: "preact/test-utils" },
  { find: /^react\/jsx-runtime$/, replacement: "preact/compat/jsx-runtime" },
  { find: /^react\/jsx-dev-runtime$/, replacement: "preact/compat/jsx-dev-runtime" },
];

// The native half embeds exactly what this build writes: one page, one script, one
// stylesheet. Keep it that way (no chunks, no split CSS, nothing copied from public/).
export default defineConfig({
  plugins: [react(), tailwindcss(), routerForTheScript()],
  resolve: { alias: RUNTIME },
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
    // Testing Library's build for that runtime, in the timing the tests expect; the libraries that import React or
    // Preact go through Vite so that every import meets the one runtime copy.
    alias: [
      { find: /^@testing-library\/react$/, replacement: TESTING_LIBRARY },
      // By path, as for the script: under Node's conditions the package offers its CommonJS
      // build, whose require("react") would bypass the runtime.
      { find: /^react-router$/, replacement: routerBuild("development") },
    ],
    server: { deps: { inline: [/\/preact\//, /@testing-library\/preact/, /react-router/, /zustand/] } },
  },
});
