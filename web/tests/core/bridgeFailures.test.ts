import { describe, expect, it } from "vitest";
import { CommandFailure, failureCode, readFailure } from "../../src/core/bridge";

describe("native failures", () => {
  it("a coded failure keeps its code and reads as its text; any other stays its bare text", () => {
    const coded = readFailure("\u001ebackup_passphrase_required\u001eEnter the passphrase");
    expect(coded).toBeInstanceOf(CommandFailure);
    expect(failureCode(coded)).toBe("backup_passphrase_required");
    expect(String(coded)).toBe("Enter the passphrase");
    expect(`Import failed: ${coded}`).toBe("Import failed: Enter the passphrase");

    for (const text of ["No such file or directory", "", "\u001e", "\u001e\u001etext", "a\u001eb\u001ec"]) {
      expect(readFailure(text)).toBe(text);
      expect(failureCode(readFailure(text))).toBeNull();
    }
  });
});
