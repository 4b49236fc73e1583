import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useParams } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AmendmentCreate } from "../../src/amendments/AmendmentCreate";
import { fails, native } from "../fakeInvoke";
import { amendment } from "./amendmentFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

function EditorProbe() {
  const { trustId, amendmentId } = useParams();
  return <p>Editor of {`${trustId}/${amendmentId}`}</p>;
}

function showCreate() {
  render(
    <MemoryRouter initialEntries={["/trust/trust-1/amendments/new"]}>
      <Routes>
        <Route path="/trust/:trustId/amendments/new" element={<AmendmentCreate />} />
        <Route path="/trust/:trustId/amendments/:amendmentId" element={<EditorProbe />} />
        <Route path="/trust/:trustId/amendments" element={<p>Amendment list page</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

const submit = () => screen.getByRole("button", { name: "Create Amendment" });

beforeEach(() => {
  native.reset({ create_amendment: amendment("am-9", "First Amendment 2026") });
});

describe("AmendmentCreate", () => {
  it.each([
    ["empty", "", true],
    ["spaces only", "   ", true],
    ["a real name", "First", false],
  ])("with a name that is %s, Create Amendment is enabled only for a real name", async (_case, name, disabled) => {
    const user = userEvent.setup();
    showCreate();
    if (name) await user.type(screen.getByRole("textbox", { name: "Name *" }), name);
    if (disabled) expect(submit()).toBeDisabled();
    else expect(submit()).toBeEnabled();
  });

  it.each([
    [
      "empty description and date are sent as null; the name untrimmed",
      { name: "  First Amendment 2026 ", description: "", date: "" },
      { trustId: "trust-1", name: "  First Amendment 2026 ", description: null, effectiveDate: null },
    ],
    [
      "filled description and date are sent as entered",
      { name: "Second", description: "Adds a trustee", date: "05012026" },
      { trustId: "trust-1", name: "Second", description: "Adds a trustee", effectiveDate: "2026-05-01" },
    ],
  ])("%s, then the new amendment's editor opens", async (_case, entered, sent) => {
    const user = userEvent.setup();
    showCreate();
    await user.type(screen.getByRole("textbox", { name: "Name *" }), entered.name);
    if (entered.description) await user.type(screen.getByRole("textbox", { name: "Description" }), entered.description);
    if (entered.date) await user.type(screen.getByLabelText("Effective Date"), entered.date);
    await user.click(submit());
    expect(await screen.findByText("Editor of trust-1/am-9")).toBeInTheDocument();
    expect(native.calls).toEqual([{ name: "create_amendment", args: sent }]);
  });

  it("reads Creating... while the command runs", async () => {
    const user = userEvent.setup();
    let answer: (value: unknown) => void = () => {};
    native.set("create_amendment", () => new Promise((resolve) => (answer = resolve)));
    showCreate();
    await user.type(screen.getByRole("textbox", { name: "Name *" }), "First");
    await user.click(submit());
    expect(screen.getByRole("button", { name: "Creating..." })).toBeDisabled();
    answer(amendment("am-9", "First"));
    expect(await screen.findByText("Editor of trust-1/am-9")).toBeInTheDocument();
  });

  it("a failed create tells the user and keeps the form", async () => {
    const user = userEvent.setup();
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    native.set("create_amendment", fails("FOREIGN KEY constraint failed"));
    showCreate();
    await user.type(screen.getByRole("textbox", { name: "Name *" }), "First");
    await user.click(submit());

    const dialog = await screen.findByRole("dialog", { name: "Error" });
    expect(within(dialog).getByText("Failed to create amendment")).toBeInTheDocument();
    expect(log).toHaveBeenCalledWith("Failed to create amendment:", "FOREIGN KEY constraint failed");
    await user.click(within(dialog).getByRole("button", { name: "OK" }));
    expect(screen.getByRole("textbox", { name: "Name *" })).toHaveValue("First");
    expect(submit()).toBeEnabled();
  });

  it("Cancel returns to the amendment list without a command", async () => {
    const user = userEvent.setup();
    showCreate();
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.getByText("Amendment list page")).toBeInTheDocument();
    expect(native.calls).toEqual([]);
  });
});
