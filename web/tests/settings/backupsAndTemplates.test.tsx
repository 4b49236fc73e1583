import { act, fireEvent, screen, within } from "@testing-library/react";
import type userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CommandFailure } from "../../src/core/bridge";
import { fails, native } from "../fakeInvoke";
import { settle, useFakeClock, useRealClock } from "../fakeTimers";
import { renderSettings } from "./renderSettings";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

const JSON_FILTERS = [{ name: "JSON Files", extensions: ["json"] }];

let user: ReturnType<typeof userEvent.setup>;
beforeEach(() => {
  // Late evening in UTC: the default file names carry the UTC date, whatever the local zone.
  user = useFakeClock("2026-03-04T23:30:00Z");
  native.reset({ get_audit_logs: [] });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(useRealClock);

const after = (ms: number) => act(async () => vi.advanceTimersByTime(ms));
const dataBox = () => screen.getAllByRole("status")[0];
const importBox = () => screen.getAllByRole("status")[1];

async function press(name: string) {
  await user.click(screen.getByRole("button", { name }));
  await settle();
}

describe("full backup export", () => {
  it("asks where to save, exports there and confirms for 3 seconds", async () => {
    native.set("dialog:save", "/home/u/backup.json");
    native.set("export_full_backup", "Backup exported");
    renderSettings();
    await press("Export Data (JSON)");
    expect(native.calls.slice(1)).toEqual([
      {
        name: "dialog:save",
        args: { title: "Save Backup", defaultPath: "vellacorde-backup-2026-03-04.json", filters: JSON_FILTERS },
      },
      { name: "export_full_backup", args: { outputPath: "/home/u/backup.json" } },
    ]);
    expect(dataBox()).toHaveTextContent(/^Backup saved successfully!$/);
    await after(2999);
    expect(dataBox()).toHaveTextContent("Backup saved successfully!");
    await after(1);
    expect(dataBox()).toBeEmptyDOMElement();
  });

  it.each([
    ["document files were left out", "2 document files were not copied: the documents folder is a symbolic link."],
    [
      "the backup holds no key for another installation",
      "Its protected values can be read on another installation only after this app has been unlocked once with the passphrase: switch the app lock on, lock the app and unlock it, then export again.",
    ],
  ])("says what the backup lacks (%s), kept until replaced", async (_, leftOut) => {
    native.set("dialog:save", "/home/u/backup.json");
    native.set("export_full_backup", `Backup saved to: /home/u/backup.json. ${leftOut}`);
    renderSettings();
    await press("Export Data (JSON)");
    expect(dataBox()).toHaveTextContent(`Backup saved successfully! ${leftOut}`);
    await after(10000);
    expect(dataBox()).toHaveTextContent(`Backup saved successfully! ${leftOut}`);
  });

  it("a dialog closed without a choice ends silently", async () => {
    native.set("dialog:save", null);
    renderSettings();
    await press("Export Data (JSON)");
    expect(native.names()).toEqual(["get_audit_logs", "dialog:save"]);
    expect(dataBox()).toBeEmptyDOMElement();
  });

  it("a failure shows the native text after the prefix, kept until replaced", async () => {
    native.set("dialog:save", "/ro/backup.json");
    native.set("export_full_backup", fails("Permission denied"));
    renderSettings();
    await press("Export Data (JSON)");
    expect(dataBox()).toHaveTextContent(/^Export failed: Permission denied$/);
    await after(60_000);
    expect(dataBox()).toHaveTextContent("Export failed: Permission denied");
  });
});

describe("full backup import", () => {
  it("opens one JSON file, shows Importing... and then the count with the errors, for 5 seconds", async () => {
    let answer!: (reply: string) => void;
    native.set("dialog:open", "/home/u/backup.json");
    native.set("import_full_backup", () => new Promise((resolve) => (answer = resolve)));
    renderSettings();
    await press("Import Data (JSON)");
    expect(native.calls.slice(1)).toEqual([
      { name: "dialog:open", args: { title: "Select Backup File", filters: JSON_FILTERS } },
      { name: "import_full_backup", args: { backupPath: "/home/u/backup.json" } },
    ]);
    expect(importBox()).toHaveTextContent(/^Importing...$/);
    expect(screen.getByRole("button", { name: "Import Data (JSON)" })).toHaveAttribute("aria-disabled", "true");

    answer('{"errors":["Trust \'Old\': UNIQUE constraint failed"],"imported":2}');
    await settle();
    expect(importBox()).toHaveTextContent(
      /^Imported 2 trust\(s\) successfully\. Errors: Trust 'Old': UNIQUE constraint failed$/,
    );
    expect(screen.getByRole("button", { name: "Import Data (JSON)" })).not.toHaveAttribute("aria-disabled");
    await after(4999);
    expect(importBox()).not.toBeEmptyDOMElement();
    await after(1);
    expect(importBox()).toBeEmptyDOMElement();
  });

  it.each([
    ['{"errors":[],"imported":0}', "Imported 0 trust(s) successfully."],
    ['{"errors":["a","b"],"imported":1}', "Imported 1 trust(s) successfully. Errors: a, b"],
  ])("reply %s reads %j", async (reply, message) => {
    native.set("dialog:open", "/b.json");
    native.set("import_full_backup", reply);
    renderSettings();
    await press("Import Data (JSON)");
    expect(importBox()).toHaveTextContent(message);
  });

  it("a reply with thousands of errors shows the first hundred and how many more", async () => {
    const texts = (n: number) => Array.from({ length: n }, (_, i) => `e${i}`);
    native.set("dialog:open", "/b.json");
    native.set("import_full_backup", JSON.stringify({ errors: texts(5000), imported: 0 }));
    renderSettings();
    await press("Import Data (JSON)");
    expect(importBox().textContent).toBe(
      `Imported 0 trust(s) successfully. Errors: ${texts(100).join(", ")}, and 4900 more errors`,
    );
  });

  it.each([
    [fails("Invalid backup file: missing version"), "Import failed: Invalid backup file: missing version"],
    ["not json", /^Import failed: The reply of import_full_backup could not be read: not JSON text \(SyntaxError/],
    ['{"imported":"two"}', "Import failed: The reply of import_full_backup could not be read: errors: expected array"],
  ])("a failure (%#) shows the prefixed text, kept", async (reply, message) => {
    native.set("dialog:open", "/b.json");
    native.set("import_full_backup", reply);
    renderSettings();
    await press("Import Data (JSON)");
    expect(importBox()).toHaveTextContent(message);
    await after(60_000);
    expect(importBox()).toHaveTextContent(message);
  });

  it("a dialog closed without a choice ends silently", async () => {
    native.set("dialog:open", null);
    renderSettings();
    await press("Import Data (JSON)");
    expect(native.names()).toEqual(["get_audit_logs", "dialog:open"]);
    expect(importBox()).toBeEmptyDOMElement();
  });
});

describe("a backup made under another key", () => {
  const ASK = "Enter the passphrase that was in use when this backup was made";
  const refuse = (code: string, text: string) => () => {
    throw new CommandFailure(code, text);
  };

  it("asks for the backup's passphrase, which the usual reveal shows; Cancel imports nothing", async () => {
    native.set("dialog:open", "/b.json");
    native.set("import_full_backup", refuse("backup_passphrase_required", ASK));
    renderSettings();
    await press("Import Data (JSON)");
    const dialog = screen.getByRole("dialog", { name: "Backup Passphrase" });
    expect(dialog).toHaveTextContent(ASK);
    const field = within(dialog).getByLabelText("Backup Passphrase");
    expect(field).toHaveAttribute("type", "password");
    expect(field).toHaveFocus();
    await user.type(field, "Secret-1!");
    await user.click(within(dialog).getByRole("button", { name: "Show Backup Passphrase" }));
    expect(field).toHaveAttribute("type", "text");
    expect(field).toHaveValue("Secret-1!");
    await user.click(within(dialog).getByRole("button", { name: "Hide Backup Passphrase" }));
    expect(field).toHaveAttribute("type", "password");

    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await settle();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.argsOf("import_full_backup")).toEqual([{ backupPath: "/b.json" }]);
    expect(importBox()).toHaveTextContent(/^Import cancelled: nothing was imported\.$/);
  });

  it("a wrong passphrase is refused in the dialog; the right one imports once", async () => {
    native.set("dialog:open", "/b.json");
    const wrong = "This is not the passphrase that was in use when this backup was made; nothing was imported";
    native.set("import_full_backup", (args: Record<string, unknown>) => {
      if (!("backupPassphrase" in args)) refuse("backup_passphrase_required", ASK)();
      if (args.backupPassphrase !== "Right-pass-1") refuse("backup_passphrase_wrong", wrong)();
      return '{"errors":[],"imported":1}';
    });
    renderSettings();
    await press("Import Data (JSON)");
    const dialog = screen.getByRole("dialog", { name: "Backup Passphrase" });
    const field = within(dialog).getByLabelText("Backup Passphrase");
    const importButton = within(dialog).getByRole("button", { name: "Import" });
    expect(importButton).toBeDisabled();
    await user.type(field, "Wrong-pass-1");
    await user.click(importButton);
    await settle();
    expect(within(dialog).getByRole("alert")).toHaveTextContent(wrong);
    expect(field).toHaveValue("");

    await user.type(field, "Right-pass-1{Enter}");
    await settle();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.argsOf("import_full_backup")).toEqual([
      { backupPath: "/b.json" },
      { backupPath: "/b.json", backupPassphrase: "Wrong-pass-1" },
      { backupPath: "/b.json", backupPassphrase: "Right-pass-1" },
    ]);
    expect(importBox()).toHaveTextContent(/^Imported 1 trust\(s\) successfully\.$/);
  });

  it("stays on Importing... while the passphrase is tried (a slow derivation), then closes", async () => {
    native.set("dialog:open", "/b.json");
    let answer!: (reply: string) => void;
    native.set("import_full_backup", (args: Record<string, unknown>) => {
      if (!("backupPassphrase" in args)) refuse("backup_passphrase_required", ASK)();
      return new Promise((resolve) => (answer = resolve));
    });
    renderSettings();
    await press("Import Data (JSON)");
    const dialog = screen.getByRole("dialog", { name: "Backup Passphrase" });
    await user.type(within(dialog).getByLabelText("Backup Passphrase"), "Right-pass-1{Enter}");
    await settle();
    expect(within(dialog).getByRole("button", { name: "Importing..." })).toBeDisabled();
    expect(within(dialog).getByRole("button", { name: "Cancel" })).toBeDisabled();
    await user.keyboard("{Escape}");
    expect(screen.getByRole("dialog", { name: "Backup Passphrase" })).toBeInTheDocument();

    answer('{"errors":[],"imported":1}');
    await settle();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(importBox()).toHaveTextContent(/^Imported 1 trust\(s\) successfully\.$/);
  });

  it("an older backup with unreadable values is imported only once the user agrees, and says how many", async () => {
    native.set("dialog:open", "/old.json");
    const told =
      "3 protected values of this backup cannot be read with the current passphrase and would be imported unreadable";
    native.set("import_full_backup", (args: Record<string, unknown>) => {
      if (!args.acceptUnreadable) refuse("backup_values_unreadable", told)();
      return '{"errors":[],"imported":1,"unreadable_values":3}';
    });
    renderSettings();
    await press("Import Data (JSON)");
    const dialog = screen.getByRole("dialog", { name: "Unreadable Values" });
    expect(dialog).toHaveTextContent(told);
    await user.click(within(dialog).getByRole("button", { name: "Import Anyway" }));
    await settle();
    expect(native.argsOf("import_full_backup")).toEqual([
      { backupPath: "/old.json" },
      { backupPath: "/old.json", acceptUnreadable: true },
    ]);
    expect(importBox()).toHaveTextContent(/^Imported 1 trust\(s\) successfully\. 3 protected values cannot be read\.$/);
  });
});

describe("unencrypted backup", () => {
  async function openConfirmation() {
    renderSettings();
    await press("Export Unencrypted Backup (sensitive data readable)");
    return screen.getByRole("dialog", { name: "Export Unencrypted Backup" });
  }

  it("asks first, with the warning", async () => {
    const dialog = await openConfirmation();
    expect(dialog).toHaveTextContent(
      "This will export all trust data with PII fields (names, addresses, SSNs) in plaintext.",
    );
    expect(dialog).toHaveTextContent(
      "Warning: The exported file contains sensitive information. Handle it securely and delete after use.",
    );
    expect(native.names()).toEqual(["get_audit_logs"]);
  });

  it.each([
    ["Cancel", () => user.click(screen.getByRole("button", { name: "Cancel" }))],
    ["the backdrop", async () => fireEvent.mouseDown(screen.getByRole("dialog").parentElement!)],
  ])("%s closes the confirmation without exporting", async (_, action) => {
    await openConfirmation();
    await action();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.names()).toEqual(["get_audit_logs"]);
  });

  it("a click inside the card keeps it open", async () => {
    const dialog = await openConfirmation();
    await user.click(within(dialog).getByText(/in plaintext/));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  it("Continue Export saves through the dialog and confirms in green for 3 seconds", async () => {
    native.set("dialog:save", "/home/u/plain.json");
    native.set("export_unencrypted_backup", "Unencrypted backup exported");
    await openConfirmation();
    await press("Continue Export");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.calls.slice(1)).toEqual([
      {
        name: "dialog:save",
        args: {
          title: "Save Unencrypted Backup",
          defaultPath: "vellacorde-unencrypted-backup-2026-03-04.json",
          filters: JSON_FILTERS,
        },
      },
      { name: "export_unencrypted_backup", args: { outputPath: "/home/u/plain.json" } },
    ]);
    const message = screen.getByText("Unencrypted backup saved successfully!");
    expect(message).toHaveClass("text-green-700");
    await after(3000);
    expect(screen.queryByText("Unencrypted backup saved successfully!")).not.toBeInTheDocument();
  });

  it("a refusal shows the prefixed native text in red", async () => {
    native.set("dialog:save", "/home/u/plain.json");
    native.set("export_unencrypted_backup", fails("App must be unlocked to export unencrypted backup"));
    await openConfirmation();
    await press("Continue Export");
    const message = screen.getByRole("alert");
    expect(message).toHaveTextContent(/^Export failed: App must be unlocked to export unencrypted backup$/);
    expect(message).toHaveClass("text-red-600");
  });

  it("a dialog closed without a choice ends silently", async () => {
    native.set("dialog:save", null);
    await openConfirmation();
    await press("Continue Export");
    expect(native.names()).toEqual(["get_audit_logs", "dialog:save"]);
  });
});

describe("template update", () => {
  const update = () =>
    new File(['[{"id":"x","name":"X","default_terms":"T"}]'], "update.json", { type: "application/json" });

  it("is a keyboard-reachable file chooser for .json files named by its label", () => {
    renderSettings();
    const chooser = screen.getByLabelText("Import Template Update (JSON)");
    expect(chooser).toHaveAttribute("type", "file");
    expect(chooser).toHaveAttribute("accept", ".json");
    chooser.focus();
    expect(chooser).toHaveFocus();
  });

  it("sends the file's text, shows the reply for 5 seconds, and takes the same file again", async () => {
    native.set("import_template_update", "Template update imported: 2 added, 1 updated.");
    renderSettings();
    const chooser = screen.getByLabelText<HTMLInputElement>("Import Template Update (JSON)");
    await user.upload(chooser, update());
    await settle();
    expect(native.argsOf("import_template_update")).toEqual([
      { jsonContent: '[{"id":"x","name":"X","default_terms":"T"}]' },
    ]);
    expect(importBox()).toHaveTextContent(/^Template update imported: 2 added, 1 updated\.$/);
    expect(chooser.value).toBe("");
    await after(5000);
    expect(importBox()).toBeEmptyDOMElement();

    await user.upload(chooser, update());
    await settle();
    expect(native.argsOf("import_template_update")).toHaveLength(2);
  });

  it("a newer message keeps its own time: an earlier one's timer does not clear it", async () => {
    native.set("import_template_update", "Template update imported: 2 added, 1 updated.");
    renderSettings();
    const chooser = screen.getByLabelText<HTMLInputElement>("Import Template Update (JSON)");
    await user.upload(chooser, update());
    await settle();
    await after(3000);
    native.set("import_template_update", "Template update imported: 0 added, 3 updated.");
    await user.upload(chooser, update());
    await settle();
    await after(2500);
    expect(importBox()).toHaveTextContent("Template update imported: 0 added, 3 updated.");
    await after(2500);
    expect(importBox()).toBeEmptyDOMElement();

    await user.upload(chooser, update());
    await settle();
    native.set("import_template_update", fails("Invalid template update: entry 0: id is missing"));
    await after(1000);
    await user.upload(chooser, update());
    await settle();
    await after(60_000);
    expect(importBox()).toHaveTextContent("Template import failed: Invalid template update: entry 0: id is missing");
  });

  it("a refusal shows the prefixed native text, kept, and resets the chooser", async () => {
    native.set("import_template_update", fails("Invalid template update: entry 0: id is missing"));
    renderSettings();
    const chooser = screen.getByLabelText<HTMLInputElement>("Import Template Update (JSON)");
    await user.upload(chooser, update());
    await settle();
    expect(importBox()).toHaveTextContent(/^Template import failed: Invalid template update: entry 0: id is missing$/);
    expect(chooser.value).toBe("");
    await after(60_000);
    expect(importBox()).not.toBeEmptyDOMElement();
  });
});
