/// <reference types="node" />
// Reads the clause texts of the seed templates straight from the data the native half builds
// in, so the editor is checked against exactly the texts a new database holds.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

// Tests run from web/.
const SOURCE = resolve(process.cwd(), "../src/db/seed_templates.json");

interface SeedRow {
  id: string;
  default_terms: string;
  state_variations?: Record<string, string>;
}

export interface SeedTemplate {
  id: string;
  text: string;
}

/** Every seed template's clause text, and each state variation's text. */
export function seedTemplateTexts(): SeedTemplate[] {
  const rows = JSON.parse(readFileSync(SOURCE, "utf8")) as SeedRow[];
  return rows.flatMap((row) => [
    { id: row.id, text: row.default_terms },
    ...Object.entries(row.state_variations ?? {}).map(([state, text]) => ({
      id: `${row.id}/${state}`,
      text,
    })),
  ]);
}
