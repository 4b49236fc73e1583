/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// react-router publishes its production build (no development warnings) only by path; the
// script takes it, the tests keep the development build and its warnings.
const ROUTER_PRODUCTION = decodeURIComponent(
  new URL("./node_modules/react-router/dist/production/index.mjs", import.meta.url).pathname,
);

const ROUTER_FILE = /[\\/]node_modules[\\/]react-router[\\/]dist[\\/]production[\\/][^\\/]+\.mjs$/;
const PURE_CALL = /^(var \w+ = )(React\d*\.(?:forwardRef|createContext|memo)\()/gm;
const NAMING = /^(\w+)\.displayName = ("[^"\\\n]*");$/;

// react-router makes its components and contexts with calls the bundler cannot know to be
// free of side effects, and names them in a separate statement. Both keep every part in the
// script, used or not (the data routers' Form, NavLink, ScrollRestoration, fetchers...).
// Marking those calls pure and folding each name into its declaration leaves out what the
// routes never use; what they use keeps its name.
export function shakeRouterParts(code: string): string {
  const lines = code.replace(PURE_CALL, "$1/* @__PURE__ */ $2").split("\n");
  for (let end = 0; end < lines.length; end++) {
    const naming = NAMING.exec(lines[end]);
    if (!naming) continue;
    const [, name, label] = naming;
    // Back to the declaration; the lines between are its body (indented) or its closing
    // brackets, or the naming does not follow a declaration and stays as it is.
    const asVar = `var ${name} = `;
    const asFunction = `function ${name}(`;
    let start = end - 1;
    while (start >= 0 && /^(\s|[)}\]]|$)/.test(lines[start])) start--;
    if (start < 0 || !(lines[start].startsWith(asVar) || lines[start].startsWith(asFunction))) continue;
    const statement = lines.slice(start, end).join("\n");
    let value: string;
    if (statement.startsWith(asVar) && statement.endsWith(";")) {
      value = statement.slice(asVar.length, -1);
    } else if (statement.startsWith(asFunction) && statement.endsWith("}")) {
      // A function becomes a variable: only safe where nothing before it names it.
      if (new RegExp(`\\b${name}\\b`).test(lines.slice(0, start).join("\n"))) continue;
      value = statement;
    } else {
      continue;
    }
    lines.splice(start, end - start + 1, `${asVar}/* @__PURE__ */ Object.assign(${value}, { displayName: ${label} });`);
    end = start;
  }
  return lines.join("\n");
}

function routerForTheScript(): Plugin {
  return {
    name: "vellacorde-router-for-the-script",
    apply: "build",
    config: () => ({ resolve: { alias: [{ find: /^react-router$/, replacement: ROUTER_PRODUCTION }] } }),
    transform: {
      filter: { id: ROUTER_FILE },
      handler: (code) => ({ code: shakeRouterParts(code), map: null }),
    },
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
  },
});
