// Not a test: makes the README's picture of the trust detail page on sample data.
//   scripts/e2e trust-detail-screenshot     (writes docs/trust-detail.png)
import { copyFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { journey } from "../lib/journey.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";

const target = fileURLToPath(new URL("../../../docs/trust-detail.png", import.meta.url));

journey("trust detail screenshot", (step) => {
  step("sample trust, beneficiaries tab, one value revealed", async (app) => {
    await setUpAndUnlock(app);
    const trust = await app.invoke("create_trust", {
      name: "Whitfield Family Trust",
      trustType: "revocable",
      state: "CA",
      effectiveDate: "2025-04-01",
    });
    const person = (name, email, phone, address, city, extra = {}) => ({
      name,
      email,
      phone,
      address,
      city,
      state: "CA",
      zip: "94110",
      ...extra,
    });
    const add = (entityType, data) =>
      app.invoke("create_entity", { entityType, trustId: trust.id, name: data.name, data });
    await add(
      "grantor",
      person(
        "Eleanor Whitfield",
        "eleanor@whitfield.example",
        "(415) 555-0142",
        "2841 Harrison Street",
        "San Francisco",
      ),
    );
    await add(
      "trustee",
      person("Samuel Whitfield", "sam@whitfield.example", "(415) 555-0178", "2841 Harrison Street", "San Francisco", {
        role: "primary",
        compensation: null,
        successor_for: null,
      }),
    );
    await add(
      "beneficiary",
      person("Clara Whitfield", "clara@whitfield.example", "(510) 555-0110", "77 Alcatraz Avenue", "Oakland", {
        relationship: "Daughter",
        percentage: 50,
        is_primary: true,
        conditions: null,
      }),
    );
    await add(
      "beneficiary",
      person("Julian Whitfield", "julian@whitfield.example", "(650) 555-0163", "12 Laurel Way", "Palo Alto", {
        relationship: "Son",
        percentage: 50,
        is_primary: true,
        conditions: null,
      }),
    );
    await add(
      "beneficiary",
      person("Maya Okafor", "maya.okafor@example.com", "(415) 555-0199", "908 Valencia Street", "San Francisco", {
        relationship: "Granddaughter",
        percentage: 0,
        is_primary: false,
        conditions: "Upon reaching age 25",
      }),
    );
    await add("asset", {
      name: "Harrison Street Residence",
      type: "real_estate",
      value: 185000000,
      address: "2841 Harrison Street",
      city: "San Francisco",
      state: "CA",
      zip: "94110",
      institution: null,
      account_number: null,
      description: null,
    });
    await app.invoke("set_trust_tax_id", { trustId: trust.id, taxId: "94-1234567" });
    await app.click("button", "Trusts");
    await app.click("button", "View");
    await app.find("heading", "Whitfield Family Trust");
    await app.click("button", /^Beneficiaries\b.*items$/);
    const card = await app.find("article", "Clara Whitfield");
    await (await app.queryAll("button", "Toggle reveal", { within: card }))[0].click();
    await app.waitForText("clara@whitfield.example");
    copyFileSync(await app.screenshot("trust-detail"), target);
  });
});
