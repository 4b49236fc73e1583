import { describe, expect, it } from "vitest";
import { fieldErrors, taxIdSchema } from "../../src/shared/schemas";
import { assetSchema } from "../../src/trusts/kinds/asset";
import { beneficiarySchema } from "../../src/trusts/kinds/beneficiary";
import { documentSchema } from "../../src/trusts/kinds/document";
import { grantorSchema } from "../../src/trusts/kinds/grantor";
import { meetingMinuteSchema } from "../../src/trusts/kinds/meeting";
import { representativeSchema } from "../../src/trusts/kinds/representative";
import { trustProtectorSchema } from "../../src/trusts/kinds/trustProtector";
import { trusteeSchema } from "../../src/trusts/kinds/trustee";

const STATE_MESSAGE = "Must be a valid US state (2-letter code, abbreviation, or full name)";
const ZIP_MESSAGE = 'Must be 5-digit ZIP, ZIP+4 format, or "exempt"';
const PHONE_MESSAGE = "Phone must be 10-15 digits (include country code for non-US numbers)";

describe("person fields (shared by the five person schemas)", () => {
  it.each([
    [{ name: "" }, { name: "Name is required" }],
    [{}, { name: "Name is required" }],
    [{ name: "A" }, { name: "Name must be at least 2 characters" }],
    [{ name: "Al", email: "", phone: "", state: "", zip: "" }, {}],
    [{ name: "Al", email: "al@example.com" }, {}],
    [{ name: "Al", email: "al@" }, { email: "Invalid email address" }],
    [{ name: "Al", phone: "(555) 123-456" }, { phone: PHONE_MESSAGE }],
    [{ name: "Al", phone: "(555) 123-4567" }, {}],
    [{ name: "Al", phone: "+44 12 3456 789012" }, {}],
    [{ name: "Al", phone: "1234567890123456" }, { phone: PHONE_MESSAGE }],
    [{ name: "Al", state: "Calif." }, {}],
    [{ name: "Al", state: "ZZ" }, { state: STATE_MESSAGE }],
    [{ name: "Al", zip: "EXEMPT" }, {}],
    [{ name: "Al", zip: "12345-6789" }, {}],
    [{ name: "Al", zip: "1234" }, { zip: ZIP_MESSAGE }],
    [{ name: "Al", zip: "12345-67" }, { zip: ZIP_MESSAGE }],
    [
      { name: "", email: "x", zip: "1" },
      { name: "Name is required", email: "Invalid email address", zip: ZIP_MESSAGE },
    ],
  ])("%j gives %j", (values, expected) => {
    for (const schema of [grantorSchema, representativeSchema, trustProtectorSchema]) {
      expect(fieldErrors(schema, values)).toEqual(expected);
    }
  });
});

describe("per-record schemas", () => {
  it.each([
    ["trustee without role", trusteeSchema, { name: "Al" }, { role: "Role must be primary, successor, or co-trustee" }],
    [
      "trustee of another role",
      trusteeSchema,
      { name: "Al", role: "boss" },
      { role: "Role must be primary, successor, or co-trustee" },
    ],
    ["co-trustee", trusteeSchema, { name: "Al", role: "co_trustee", successor_for: "" }, {}],
    ["beneficiary at 100%", beneficiarySchema, { name: "Al", percentage: 100, is_primary: false }, {}],
    ["beneficiary without percentage", beneficiarySchema, { name: "Al", percentage: null }, {}],
    [
      "beneficiary above 100%",
      beneficiarySchema,
      { name: "Al", percentage: 100.5 },
      { percentage: "Percentage cannot exceed 100" },
    ],
    [
      "beneficiary below 0%",
      beneficiarySchema,
      { name: "Al", percentage: -1 },
      { percentage: "Percentage cannot be negative" },
    ],
    ["asset", assetSchema, { name: "House", asset_type: "real_estate", value: 0, allocated_to: null }, {}],
    [
      "asset without name or type",
      assetSchema,
      { name: "", asset_type: "" },
      { name: "Name is required", asset_type: "Asset type is required" },
    ],
    [
      "asset of negative value",
      assetSchema,
      { name: "House", asset_type: "x", value: -0.01 },
      { value: "Value cannot be negative" },
    ],
    ["asset in whole cents", assetSchema, { name: "House", asset_type: "x", value: 1250.5 }, {}],
    ["asset of 19.99", assetSchema, { name: "House", asset_type: "x", value: 19.99 }, {}],
    ["asset of a billion and a cent", assetSchema, { name: "House", asset_type: "x", value: 1000000000.01 }, {}],
    [
      "asset with a fraction of a cent",
      assetSchema,
      { name: "House", asset_type: "x", value: 1250.505 },
      { value: "Value cannot have more than 2 decimal places" },
    ],
    ["document", documentSchema, { name: "Deed", is_notarized: true }, {}],
    ["document without name", documentSchema, { name: "" }, { name: "Document name is required" }],
    ["document of one letter", documentSchema, { name: "D" }, { name: "Name must be at least 2 characters" }],
    ["meeting", meetingMinuteSchema, { meeting_date: "2026-03-01", votes_for: 3, votes_against: null }, {}],
    ["meeting without date", meetingMinuteSchema, { meeting_date: "" }, { meeting_date: "Meeting date is required" }],
    [
      "meeting with a fractional vote",
      meetingMinuteSchema,
      { meeting_date: "d", votes_for: 1.5 },
      { votes_for: "Must be a whole number" },
    ],
    [
      "meeting with a negative vote",
      meetingMinuteSchema,
      { meeting_date: "d", votes_abstain: -1 },
      { votes_abstain: "Cannot be negative" },
    ],
    [
      "meeting with a negative fraction",
      meetingMinuteSchema,
      { meeting_date: "d", votes_against: -1.5 },
      { votes_against: "Must be a whole number" },
    ],
  ])("%s", (_case, schema, values, expected) => {
    expect(fieldErrors(schema, values)).toEqual(expected);
  });
});

describe("taxIdSchema", () => {
  const FORMAT = "Invalid format (EIN: XX-XXXXXXX, SSN: XXX-XX-XXXX)";
  it.each([
    [{ type: "ein", value: "12-3456789" }, {}],
    [{ type: "ssn", value: "123-45-6789" }, {}],
    [{ type: "ssn", value: "12-3456789" }, { value: FORMAT }],
    [{ type: "ein", value: "123-45-6789" }, { value: FORMAT }],
    [{ type: "ein", value: "123456789" }, { value: FORMAT }],
    [{ type: "ein", value: "" }, { value: "Tax ID is required" }],
    [{ type: "itin", value: "12-3456789" }, { type: "Select EIN or SSN" }],
    [{ value: "12-3456789" }, { type: "Select EIN or SSN" }],
  ])("%j gives %j", (values, expected) => {
    expect(fieldErrors(taxIdSchema, values)).toEqual(expected);
  });
});
