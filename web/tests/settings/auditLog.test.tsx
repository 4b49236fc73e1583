import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { AuditLogEntry } from "../../src/core/types";
import { filterAuditLogs } from "../../src/settings/AuditLogCard";
import { fails, native } from "../fakeInvoke";
import { renderSettings } from "./renderSettings";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

function entry(id: string, action: string, entity_type = "trust", details = ""): AuditLogEntry {
  return {
    id,
    trust_id: "t1",
    action,
    entity_type,
    entity_id: "e1",
    details,
    timestamp: "2026-03-04T10:20:30.000000+00:00",
  };
}

const ENTRIES = [
  entry("1", "unlock_success", "app", "App unlocked successfully"),
  entry("2", "unlock_failed", "app", "Failed unlock attempt"),
  entry("3", "passphrase_change", "app", "Passphrase changed successfully"),
  entry("4", "export", "trust", "Exported terms to PDF"),
  entry("5", "create", "beneficiary", "Created beneficiary Ann"),
  entry("6", "update", "trust", "Renamed for EXPORTING"),
];

beforeEach(() => {
  native.reset({ get_audit_logs: ENTRIES });
});

const auditCard = () => screen.getByRole("region", { name: "Audit Log" });
const shownActions = () =>
  within(auditCard())
    .queryAllByRole("row")
    .slice(1)
    .map((row) => within(row).getAllByRole("cell")[1].textContent);

describe("filterAuditLogs", () => {
  it.each([
    ["", ["unlock_success", "unlock_failed", "passphrase_change", "export", "create", "update"]],
    ["EXPORT", ["export", "update"]], // action, and details, ignoring case
    ["beneficiary", ["create"]], // entity type
    ["unlock", ["unlock_success", "unlock_failed"]],
    ["nothing like it", []],
  ])("%j keeps %j", (filter, actions) => {
    expect(filterAuditLogs(ENTRIES, filter).map((e) => e.action)).toEqual(actions);
  });

  it("keeps at most the first 50 matches", () => {
    const many = Array.from({ length: 80 }, (_, i) => entry(String(i), "export"));
    const kept = filterAuditLogs(many, "exp");
    expect(kept).toHaveLength(50);
    expect(kept[0].id).toBe("0");
    expect(kept[49].id).toBe("49");
  });
});

describe("Audit Log card", () => {
  it("loads the 100 newest entries of all trusts and shows them with coloured badges", async () => {
    renderSettings();
    expect(await within(auditCard()).findByText("App unlocked successfully")).toBeInTheDocument();
    expect(native.argsOf("get_audit_logs")).toEqual([{ trustId: null, limit: 100 }]);
    expect(
      within(auditCard())
        .getAllByRole("columnheader")
        .map((h) => h.textContent),
    ).toEqual(["Time", "Action", "Details"]);
    const badge = (action: string) => within(auditCard()).getByText(action, { selector: "span" });
    expect(badge("unlock_success")).toHaveClass("bg-green-100");
    expect(badge("unlock_failed")).toHaveClass("bg-red-100");
    expect(badge("passphrase_change")).toHaveClass("bg-yellow-100");
    expect(badge("export")).toHaveClass("bg-blue-100");
    expect(badge("create")).toHaveClass("bg-gray-100");
    expect(within(auditCard()).getAllByText(new Date("2026-03-04T10:20:30Z").toLocaleString())).toHaveLength(6);
  });

  it("filters as the user types and says when nothing matches", async () => {
    const user = userEvent.setup();
    renderSettings();
    await within(auditCard()).findByText("App unlocked successfully");
    const filter = screen.getByRole("searchbox", { name: "Filter logs..." });
    expect(filter).toHaveAttribute("placeholder", "Filter logs...");
    await user.type(filter, "EXPORT");
    expect(shownActions()).toEqual(["export", "update"]);
    await user.type(filter, "zzz");
    expect(within(auditCard()).getByText("No audit logs found")).toBeInTheDocument();
  });

  it("shows Loading... while loading, and Refresh loads again", async () => {
    const user = userEvent.setup();
    let answer!: (entries: AuditLogEntry[]) => void;
    native.set("get_audit_logs", () => new Promise((resolve) => (answer = resolve)));
    renderSettings();
    expect(within(auditCard()).getByText("Loading...")).toBeInTheDocument();
    answer([]);
    expect(await within(auditCard()).findByText("No audit logs found")).toBeInTheDocument();

    native.set("get_audit_logs", ENTRIES.slice(0, 1));
    await user.click(screen.getByRole("button", { name: "Refresh" }));
    expect(await within(auditCard()).findByText("App unlocked successfully")).toBeInTheDocument();
    expect(native.argsOf("get_audit_logs")).toHaveLength(2);
  });

  it("a failed load is logged and keeps the list", async () => {
    const user = userEvent.setup();
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderSettings();
    await within(auditCard()).findByText("App unlocked successfully");
    native.set("get_audit_logs", fails("Application is locked"));
    await user.click(screen.getByRole("button", { name: "Refresh" }));
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith("Failed to load audit logs:", "Application is locked"));
    expect(await within(auditCard()).findByText("App unlocked successfully")).toBeInTheDocument();
    expect(within(auditCard()).queryByText("Loading...")).not.toBeInTheDocument();
  });
});
