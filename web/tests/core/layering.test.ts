// The page's layering: screens reach the native half only through the typed command layer,
// which decodes every reply, and nothing imports from the root folder (which holds the routes
// and the start-up).
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const SRC = resolve(__dirname, "../../src");

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(name) ? [path] : [];
  });
}

const files = sources(SRC).map((path) => ({ path: relative(SRC, path), text: readFileSync(path, "utf8") }));

/** The folders below src/ that a file's relative imports land in. */
function importedFolders(file: { path: string; text: string }): string[] {
  const from = dirname(join(SRC, file.path));
  return [...file.text.matchAll(/from\s+"(\.[^"]*)"/g)].map((m) => relative(SRC, resolve(from, m[1])).split("/")[0]);
}

describe("layering", () => {
  it("calls the command road only from the command layer", () => {
    const callers = files
      .filter((f) => !f.path.startsWith("core/"))
      .filter((f) => /\binvokeCommand\s*[(<]|\/bridge"/.test(f.text))
      .map((f) => f.path);
    expect(callers).toEqual([]);
  });

  it("decodes JSON text only in the command layer: no screen parses a reply", () => {
    const parsers = files.filter((f) => !f.path.startsWith("core/")).filter((f) => /\bJSON\.parse\b/.test(f.text));
    expect(parsers.map((f) => f.path)).toEqual([]);
  });

  type Checked = { path: string };
  it.each([
    [
      "nothing outside the root folder imports from it",
      (f: Checked) => !f.path.startsWith("app/") && f.path !== "main.tsx",
      (folder: string) => folder === "app",
    ],
    [
      "the ground folder imports only from itself",
      (f: Checked) => f.path.startsWith("core/"),
      (folder: string) => folder !== "core",
    ],
  ])("%s", (_name, isChecked, isWrong) => {
    const offending = files
      .filter(isChecked)
      .filter((f) => importedFolders(f).some(isWrong))
      .map((f) => f.path);
    expect(offending).toEqual([]);
  });
});
