// Sample records made through the app's own commands, for suites whose subject is not the
// forms that make them.

/** A trust with one grantor, one trustee and one beneficiary; returns the ids and the values. */
export async function createSampleTrust(app, name, { state = "CA", trustType = "living" } = {}) {
  const trust = await app.invoke("create_trust", { name, trustType, state, effectiveDate: "2024-05-01" });
  const person = (who, extra = {}) => ({
    name: who.name,
    email: who.email,
    phone: "(555) 123-4567",
    address: who.address,
    city: "Sacramento",
    state: "CA",
    zip: "95814",
    ...extra,
  });
  const grantor = {
    name: `${name} Grantor`,
    email: "grantor@example.com",
    address: `${Math.floor(Math.random() * 900) + 100} Elm Street`,
  };
  const trustee = { name: `${name} Trustee`, email: "trustee@example.com", address: "42 Oak Avenue" };
  const beneficiary = { name: `${name} Child`, email: "child@example.com", address: "7 Pine Road" };
  const grantorId = await app.invoke("create_entity", {
    entityType: "grantor",
    trustId: trust.id,
    name: grantor.name,
    data: person(grantor),
  });
  const trusteeId = await app.invoke("create_entity", {
    entityType: "trustee",
    trustId: trust.id,
    name: trustee.name,
    data: person(trustee, { role: "primary", compensation: null, successor_for: null }),
  });
  const beneficiaryId = await app.invoke("create_entity", {
    entityType: "beneficiary",
    trustId: trust.id,
    name: beneficiary.name,
    data: person(beneficiary, { relationship: "Daughter", percentage: 100, is_primary: true, conditions: null }),
  });
  return {
    trust,
    grantor: { id: grantorId, ...grantor },
    trustee: { id: trusteeId, ...trustee },
    beneficiary: { id: beneficiaryId, ...beneficiary },
  };
}
