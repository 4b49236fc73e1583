/// <reference types="node" />
// Reads the clause texts of the seed templates straight from the native source, so the
// editor is checked against exactly the texts a new database holds.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

// Tests run from web/.
const SOURCE = resolve(process.cwd(), "../src/db/seed_templates.cpp");

type Field = string | Field[];

// Parses a C++ brace initialiser into nested lists; adjacent string literals join into one.
function parseBraces(src: string, at: number): { value: Field[]; end: number } {
  const fields: Field[] = [];
  let current: Field | null = null;
  let i = at + 1; // past "{"
  const close = () => {
    if (current !== null) fields.push(current);
    current = null;
  };
  while (i < src.length) {
    const c = src[i];
    if (c === "/" && src[i + 1] === "/") {
      i = src.indexOf("\n", i);
    } else if (c === '"') {
      let text = "";
      i += 1;
      while (src[i] !== '"') {
        if (src[i] === "\\") {
          const e = src[i + 1];
          text += e === "n" ? "\n" : e === "t" ? "\t" : e;
          i += 2;
        } else text += src[i++];
      }
      i += 1;
      current = (typeof current === "string" ? current : "") + text;
    } else if (c === "{") {
      const inner = parseBraces(src, i);
      current = inner.value;
      i = inner.end;
    } else if (c === "}") {
      close();
      return { value: fields, end: i + 1 };
    } else if (c === ",") {
      close();
      i += 1;
    } else if (/[A-Za-z_]/.test(c)) {
      let word = "";
      while (/[A-Za-z0-9_]/.test(src[i])) word += src[i++];
      current = `@${word}`;
    } else i += 1;
  }
  throw new Error("unbalanced braces");
}

function array(src: string, name: string): Field[] {
  const start = src.indexOf(`${name}{{`);
  if (start < 0) throw new Error(`${name} not found`);
  const outer = parseBraces(src, src.indexOf("{", start)).value;
  return outer[0] as Field[];
}

export interface SeedTemplate {
  id: string;
  text: string;
}

/** Every seed template's clause text, and each state variation's text. */
export function seedTemplateTexts(): SeedTemplate[] {
  const src = readFileSync(SOURCE, "utf8");
  const rows = array(src, "kSeedTemplates") as Field[][];
  const variations = (array(src, "kGoverningLawVariations") as Field[][]).map((v) => ({
    id: `governing_law/${v[0] as string}`,
    text: v[1] as string,
  }));
  return [...rows.map((row) => ({ id: row[0] as string, text: row[3] as string })), ...variations];
}
