import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { DateField } from "../../src/shared/DateField";

let stored = "";

function Form({ initial }: { initial: string }) {
  const [value, setValue] = useState(initial);
  stored = value;
  return (
    <>
      <DateField
        aria-label="Day"
        value={value}
        onChange={(v) => {
          stored = v;
          setValue(v);
        }}
        className=""
      />
      <button type="button">Next</button>
    </>
  );
}

describe("a date part selected and typed over", () => {
  it.each([
    ["two digits over the month", [0, 2], "12", "12/15/2026", "2026-12-15"],
    ["two digits over the day", [3, 5], "28", "03/28/2026", "2026-03-28"],
    ["one digit over the month, then leaving", [0, 2], "1", "01/15/2026", "2026-01-15"],
    ["one digit over the day, then leaving", [3, 5], "7", "03/07/2026", "2026-03-07"],
  ] as const)("%s", async (_name, [start, end], keys, shown, value) => {
    const user = userEvent.setup();
    render(<Form initial="2026-03-15" />);
    const field = screen.getByRole("textbox", { name: "Day" }) as HTMLInputElement;
    await user.click(field);
    field.setSelectionRange(start, end);
    await user.keyboard(keys);
    await user.tab();
    expect(field).toHaveValue(shown);
    expect(stored).toBe(value);
  });
});
