// An asset's transfer wording: generated for the trust and the asset type, then editable,
// with the effective date it leaves open.
import { useId } from "react";
import { commands } from "../../core/commands";
import type { AssetValues } from "../kinds/asset";
import type { FieldContext } from "../kinds/descriptor";
import { isIsoDay } from "../../shared/dateText";
import { InputField, inputClass } from "./fields";

export function TransferWording({ form, trustId, setError }: FieldContext<AssetValues>) {
  const { values: v, set } = form;
  const wordingId = useId();

  async function generate() {
    try {
      const wording = await commands.generateTransferWording(trustId, v.asset_type);
      set("transfer_wording", typeof wording === "string" ? wording : "");
    } catch (error) {
      setError(String(error));
    }
  }

  const changeWordingDate = (date: string) => {
    set("wording_date", date);
    // The generated wording leaves its effective date open; the chosen date fills it once.
    if (v.transfer_wording && isIsoDay(date) && v.transfer_wording.includes("{{EFFECTIVE_DATE}}")) {
      set(
        "transfer_wording",
        v.transfer_wording.replace("{{EFFECTIVE_DATE}}", () => date),
      );
    }
  };

  return (
    <>
      <div>
        <button
          type="button"
          onClick={() => void generate()}
          className="rounded-md border border-blue-600 px-3 py-1.5 text-sm text-blue-700 hover:bg-blue-50 dark:text-blue-300 dark:hover:bg-gray-700"
        >
          + Generate Transfer Wording
        </button>
      </div>
      {v.transfer_wording && (
        <div className="space-y-2 rounded-md border border-gray-200 p-3 dark:border-gray-700">
          <div className="flex items-center justify-between">
            <label htmlFor={wordingId} className="text-sm font-medium text-gray-700 dark:text-gray-300">
              Transfer Wording (Editable)
            </label>
            <button
              type="button"
              onClick={() => set("transfer_wording", "")}
              className="text-sm text-red-600 hover:underline dark:text-red-400"
            >
              ✕ Clear
            </button>
          </div>
          <InputField label="Effective Date" type="date" value={v.wording_date} onChange={changeWordingDate} />
          <textarea
            id={wordingId}
            rows={3}
            placeholder="Transfer wording will appear here..."
            value={v.transfer_wording}
            onChange={(event) => set("transfer_wording", event.target.value)}
            className={inputClass(false)}
          />
        </div>
      )}
    </>
  );
}
