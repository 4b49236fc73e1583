// A stored value the form cannot show as it is (a NULL role, percentage, value or flag, a vote
// count of 0, a meeting stamp with a time of day) reaches the form as its nearest value. An
// update that leaves that field as the form opened it must leave the stored value alone, not
// write the nearest value back; an update that changes the field sends the change.
import { describe, expect, it } from "vitest";
import type { EntityRecord, EntityTab } from "../../src/trusts/entityTabs";
import { KINDS } from "../../src/trusts/kinds";
import { sentData } from "../../src/trusts/kinds/values";
import { asset, beneficiary, document, meeting, trustee } from "./recordFixtures";

const NOW = new Date("2026-04-02T09:00:00Z");
const TODAY = "2026-04-02";

interface Case {
  tab: EntityTab;
  record: EntityRecord;
  /** The member whose stored value the form cannot show as it is. */
  key: string;
  /** A change of that field in the form, and the member then sent. */
  changed: [value: unknown, sent: unknown];
}

const CASES: [string, Case][] = [
  [
    "a trustee stored without a role (the terms name it nowhere)",
    {
      tab: "trustees",
      record: trustee("t1", "Pat", { role: null }),
      key: "role",
      changed: ["co_trustee", "co_trustee"],
    },
  ],
  [
    "a beneficiary stored without a percentage",
    {
      tab: "beneficiaries",
      record: beneficiary("b1", "Ann", { percentage: null }),
      key: "percentage",
      changed: ["25", 25],
    },
  ],
  [
    "an asset stored without a value",
    { tab: "assets", record: asset("a1", "Home", { asset_type: "vehicle" }), key: "value", changed: ["10", 1000] },
  ],
  [
    "a real-estate asset stored without a city",
    { tab: "assets", record: asset("a2", "Lot", { address: "1 Elm St" }), key: "city", changed: ["Reno", "Reno"] },
  ],
  [
    "a document stored without saying whether it is notarized",
    {
      tab: "documents",
      record: document("d1", "deed.pdf", { is_notarized: null }),
      key: "is_notarized",
      changed: [true, true],
    },
  ],
  [
    "a meeting whose votes for were stored as 0 beside 2 against",
    {
      tab: "meeting_minutes",
      record: meeting("m1", "Review", { votes_for: 0, votes_against: 2 }),
      key: "votes_for",
      changed: ["3", 3],
    },
  ],
  [
    "a meeting stamped with a time of day away from UTC",
    {
      tab: "meeting_minutes",
      record: meeting("m2", "Review", { meeting_date: "2026-03-05T23:30:00-05:00" }),
      key: "meeting_date",
      changed: ["2026-03-09", "2026-03-09T00:00:00.000Z"],
    },
  ],
];

describe.each(CASES)("%s", (_label, { tab, record, key, changed }) => {
  const kind = KINDS[tab];
  const opened = kind.fill(record, TODAY);

  it("keeps the stored value when another field is edited", () => {
    const data = sentData(kind, { ...opened, name: "Edited name" }, NOW, record);
    expect(data.name).toBe("Edited name");
    expect(data, `${key} is left as stored`).not.toHaveProperty(key);
  });

  it("sends the field once the edit changes it", () => {
    const [value, sent] = changed;
    expect(sentData(kind, { ...opened, [key]: value }, NOW, record)[key]).toEqual(sent);
  });
});
