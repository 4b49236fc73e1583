import { readFileSync, readdirSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { shakeRouterParts } from "../../vite.config";

// Runs a module text as a function body and returns the named bindings.
function evaluate(code: string, names: string[]): Record<string, unknown> {
  const React = { forwardRef: (render: unknown) => ({ render }), createContext: (value: unknown) => ({ value }) };
  return new Function("React", `${code}\nreturn { ${names.join(", ")} };`)(React);
}

describe("shakeRouterParts", () => {
  it.each([
    [
      "a one-line context",
      'var Ctx = React.createContext(null);\nCtx.displayName = "Ctx";',
      'var Ctx = /* @__PURE__ */ Object.assign(/* @__PURE__ */ React.createContext(null), { displayName: "Ctx" });',
    ],
    [
      "a component over several lines",
      'var Link = React.forwardRef(\n  function Link2(props) {\n    return props;\n  }\n);\nLink.displayName = "Link";',
      'var Link = /* @__PURE__ */ Object.assign(/* @__PURE__ */ React.forwardRef(\n  function Link2(props) {\n    return props;\n  }\n), { displayName: "Link" });',
    ],
    [
      "a function nothing names before it",
      'function Router({\n  basename\n}) {\n  return basename;\n}\nRouter.displayName = "unstable_Router";',
      'var Router = /* @__PURE__ */ Object.assign(function Router({\n  basename\n}) {\n  return basename;\n}, { displayName: "unstable_Router" });',
    ],
  ])("folds the name of %s into its declaration", (_case, code, folded) => {
    expect(shakeRouterParts(code)).toBe(folded);
  });

  it.each([
    ["a function used above its declaration", 'var early = () => Router;\nfunction Router() {\n  return 1;\n}\nRouter.displayName = "R";'],
    ["a naming after another statement", 'var Ctx = make();\nrun();\nCtx.displayName = "Ctx";'],
    ["a naming inside a function", 'function f() {\n  let X = {};\n    X.displayName = "X";\n}'],
  ])("leaves %s as it is", (_case, code) => {
    expect(shakeRouterParts(code)).toBe(code);
  });

  it("keeps what the folded declarations evaluate to", () => {
    const code = [
      'var Ctx = React.createContext(7);\nCtx.displayName = "Ctx";',
      'var Link = React.forwardRef(\n  (props) => props\n);\nLink.displayName = "Link";',
      'function Router() {\n  return Ctx;\n}\nRouter.displayName = "unstable_Router";',
    ].join("\n");
    const before = evaluate(code, ["Ctx", "Link", "Router"]);
    const after = evaluate(shakeRouterParts(code), ["Ctx", "Link", "Router"]);
    expect(after.Ctx).toEqual(before.Ctx);
    expect(after.Link).toMatchObject({ displayName: "Link" });
    expect((after.Router as { displayName: string }).displayName).toBe("unstable_Router");
    expect((after.Router as () => unknown)()).toEqual({ value: 7, displayName: "Ctx" });
  });

  it("folds every top-level naming of the router's production build", () => {
    const dir = "node_modules/react-router/dist/production/";
    for (const file of readdirSync(dir).filter((name) => name.endsWith(".mjs"))) {
      const shaken = shakeRouterParts(readFileSync(dir + file, "utf8"));
      expect(shaken.match(/^\w+\.displayName = /gm), file).toBeNull();
    }
  });
});
