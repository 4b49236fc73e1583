// US state tables and the lenient state check used by the party forms.

// prettier-ignore
export const US_STATE_CODES: readonly string[] = [
  "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL", "IN", "IA", "KS",
  "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY",
  "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV",
  "WI", "WY", "DC", "PR", "VI", "GU", "MP", "AS",
];

// prettier-ignore
export const US_STATE_NAMES: readonly string[] = [
  "alabama", "alaska", "arizona", "arkansas", "california", "colorado", "connecticut", "delaware",
  "florida", "georgia", "hawaii", "idaho", "illinois", "indiana", "iowa", "kansas", "kentucky",
  "louisiana", "maine", "maryland", "massachusetts", "michigan", "minnesota", "mississippi",
  "missouri", "montana", "nebraska", "nevada", "new hampshire", "new jersey", "new mexico",
  "new york", "north carolina", "north dakota", "ohio", "oklahoma", "oregon", "pennsylvania",
  "rhode island", "south carolina", "south dakota", "tennessee", "texas", "utah", "vermont",
  "virginia", "washington", "west virginia", "wisconsin", "wyoming", "district of columbia",
  "puerto rico", "virgin islands", "guam", "northern mariana islands", "american samoa",
];

// prettier-ignore
export const US_STATE_ABBREVIATIONS: readonly string[] = [
  "ala", "alas", "ariz", "ark", "calif", "cal", "colo", "conn", "del", "fla", "ga", "haw", "ida",
  "ill", "ind", "kans", "kan", "ky", "kent", "la", "me", "md", "mass", "mich", "minn", "miss", "mo",
  "mont", "neb", "nev", "nh", "nj", "nm", "nmex", "ny", "nc", "nd", "ndak", "oh", "okla", "ore",
  "oreg", "pa", "ri", "sc", "sd", "sdak", "tenn", "tex", "ut", "vt", "va", "wash", "wva", "wis",
  "wisc", "wyo", "dc",
];

export interface StateOption {
  value: string;
  label: string;
}

function capitalised(name: string): string {
  return name.replace(/\b[a-z]/g, (c) => c.toUpperCase());
}

/** The 50 states, alphabetical by name (the codes are listed in that order too). */
export const US_STATE_OPTIONS: readonly StateOption[] = US_STATE_CODES.slice(0, 50)
  .map((code, i) => ({ value: code, label: capitalised(US_STATE_NAMES[i]) }))
  .sort((a, b) => a.label.localeCompare(b.label, "en"));

const CODE_SET = new Set(US_STATE_CODES);
const NAME_SET = new Set(US_STATE_NAMES);
const ABBREVIATION_SET = new Set(US_STATE_ABBREVIATIONS);

export function isValidUsState(text: string | null | undefined): boolean {
  const t = (text ?? "").trim();
  if (t === "") return true;
  if (CODE_SET.has(t.toUpperCase())) return true;
  if (NAME_SET.has(t.toLowerCase())) return true;
  if (/^[A-Za-z]{2,5}\.?$/.test(t)) {
    return ABBREVIATION_SET.has(t.replace(/\.$/, "").toLowerCase());
  }
  return false;
}
