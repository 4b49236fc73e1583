// What a keyboard or screen-reader user depends on: repeated controls named by their record,
// confirmations that Escape cancels, focus that follows the form, refused saves told where the
// user is, one page title heading, and a terms text reachable by keyboard.
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AmendmentEditor } from "../../src/amendments/AmendmentEditor";
import { AmendmentList } from "../../src/amendments/AmendmentList";
import { AppLayout } from "../../src/shared/layout/AppLayout";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import type { EntityResponse } from "../../src/core/types";
import { RecoveryCodesDialog } from "../../src/security/RecoveryCodesDialog";
import { ConfirmDialog } from "../../src/shared/ConfirmDialog";
import { TrustDocumentPanel } from "../../src/terms/TrustDocumentPanel";
import { amendment, asJsonText, clause } from "../amendments/amendmentFixtures";
import { fails, native } from "../fakeInvoke";
import { renderDetailPage } from "../trusts/renderDetailPage";
import { beneficiary, entities, grantor } from "../trusts/recordFixtures";
import { trust } from "../trusts/trustListFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);
vi.mock("../../src/terms/TermsTab", () => ({ TermsTab: () => <p>Terms tab</p> }));

const TRUST = trust("t1", "Smith Family Trust");

function showPage(records: Partial<EntityResponse>) {
  native.set("get_entities", entities(records));
  renderDetailPage();
}

async function openTab(title: string) {
  await userEvent.click(await screen.findByRole("button", { name: new RegExp(`^${title} \\d+ items$`) }));
}

beforeEach(() => {
  useAppStore.setState({ ...initialAppState });
  native.reset({
    get_trust: TRUST,
    get_trust_tax_id: null,
    get_amendment_count: 0,
    get_asset_beneficiaries: [],
    delete_entity: null,
    update_entity: "b1",
  });
});

describe("repeated controls carry their record in their name; tooltips stay", () => {
  it("record cards: eye buttons, Edit, Delete and History", async () => {
    showPage({ grantors: [grantor("g1", "Jane Smith"), grantor("g2", "John Smith")] });
    await openTab("Grantors");
    const jane = within(screen.getByRole("article", { name: "Jane Smith" }));
    const eye = jane.getByRole("button", { name: "Toggle reveal: Email of Jane Smith" });
    expect(eye).toHaveAttribute("title", "Toggle reveal");
    expect(jane.getByRole("button", { name: "Toggle reveal: Address of Jane Smith" })).toBeInTheDocument();
    for (const name of ["Edit John Smith", "Delete John Smith"]) {
      expect(screen.getByRole("button", { name })).toBeInTheDocument();
    }
    expect(screen.getByRole("link", { name: "History of John Smith" })).toBeInTheDocument();
  });

  it("amendment cards and clauses", async () => {
    native.set("get_amendments", asJsonText([amendment("am-1", "First Amendment"), amendment("am-2", "Second")]));
    native.set(
      "get_amendment_detail",
      asJsonText({
        amendment: amendment("am-1", "First Amendment"),
        clauses: [clause("c1", "Alpha"), clause("c2", "Beta")],
        signatures: [],
      }),
    );
    const { unmount } = render(
      <MemoryRouter initialEntries={["/trust/t1/amendments"]}>
        <Routes>
          <Route path="/trust/:trustId/amendments" element={<AmendmentList />} />
        </Routes>
      </MemoryRouter>,
    );
    expect(await screen.findByRole("link", { name: "View Second" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Delete First Amendment" })).toBeInTheDocument();
    unmount();
    render(
      <MemoryRouter initialEntries={["/trust/t1/amendments/am-1"]}>
        <Routes>
          <Route path="/trust/:trustId/amendments/:amendmentId" element={<AmendmentEditor />} />
        </Routes>
      </MemoryRouter>,
    );
    expect(await screen.findByRole("button", { name: 'Promote to Global: clause 2, "Beta"' })).toBeInTheDocument();
  });

  it("recovery codes: each copy button names its position, and the confirmation is announced", async () => {
    render(<RecoveryCodesDialog isOpen codes={["AAAA-BBBB-CCCC", "DDDD-EEEE-FFFF"]} onClose={() => {}} />);
    const second = screen.getByRole("button", { name: "Copy code 2" });
    expect(second).toHaveAttribute("title", "Copy code");
    await userEvent.click(second);
    expect(screen.getByRole("status")).toHaveTextContent("Code 2 copied");
    await userEvent.click(screen.getByRole("button", { name: "Copy All Codes" }));
    expect(screen.getByRole("status")).toHaveTextContent("Copied!");
  });
});

describe("Escape answers a confirmation with Cancel", () => {
  it("the dialog itself", () => {
    const onCancel = vi.fn();
    const onConfirm = vi.fn();
    render(<ConfirmDialog message="Delete it?" onConfirm={onConfirm} onCancel={onCancel} />);
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("a record's delete confirmation goes away and deletes nothing", async () => {
    showPage({ beneficiaries: [beneficiary("b1", "Jane Smith")] });
    await openTab("Beneficiaries");
    await userEvent.click(screen.getByRole("button", { name: "Delete Jane Smith" }));
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.names()).not.toContain("delete_entity");
  });
});

describe("the entity form keeps the user where the work is", () => {
  it("+ Add focuses the first field; Cancel gives the focus back to the button", async () => {
    const user = userEvent.setup();
    showPage({ beneficiaries: [] });
    await openTab("Beneficiaries");
    await user.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
    expect(screen.getByLabelText("Name *")).toHaveFocus();
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.getByRole("button", { name: "+ Add Beneficiary" })).toHaveFocus();
  });

  it("an Update closes the form and gives the focus back to the record's Edit", async () => {
    const user = userEvent.setup();
    showPage({ beneficiaries: [beneficiary("b1", "Jane Smith")] });
    await openTab("Beneficiaries");
    await user.click(screen.getByRole("button", { name: "Edit Jane Smith" }));
    expect(screen.getByLabelText("Name *")).toHaveFocus();
    await user.click(screen.getByRole("button", { name: "Update" }));
    expect(await screen.findByRole("button", { name: "Edit Jane Smith" })).toHaveFocus();
  });

  it("deleting the record under edit closes its form", async () => {
    const user = userEvent.setup();
    showPage({ beneficiaries: [beneficiary("b1", "Jane Smith"), beneficiary("b2", "John Smith")] });
    await openTab("Beneficiaries");
    await user.click(screen.getByRole("button", { name: "Edit Jane Smith" }));
    native.set("get_entities", entities({ beneficiaries: [beneficiary("b2", "John Smith")] }));
    await user.click(screen.getByRole("button", { name: "Delete Jane Smith" }));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Confirm" }));
    await screen.findByRole("button", { name: "+ Add Beneficiary" });
    expect(screen.queryByRole("button", { name: "Update" })).not.toBeInTheDocument();
  });

  it("deleting another record keeps the form open", async () => {
    const user = userEvent.setup();
    showPage({ beneficiaries: [beneficiary("b1", "Jane Smith"), beneficiary("b2", "John Smith")] });
    await openTab("Beneficiaries");
    await user.click(screen.getByRole("button", { name: "Edit Jane Smith" }));
    await user.click(screen.getByRole("button", { name: "Delete John Smith" }));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Confirm" }));
    expect(await screen.findByRole("button", { name: "Update" })).toBeInTheDocument();
  });

  it.each([
    ["a missing e-mail", { email: "", address: "1 Main St" }, "Email is required", "Email"],
    ["no address or phone", { email: "jo@mail.com", address: "" }, "Either address or phone is required", "Phone"],
  ])("a save refused for %s is told inside the form and focuses that field", async (_case, fill, text, field) => {
    const user = userEvent.setup();
    showPage({ beneficiaries: [] });
    await openTab("Beneficiaries");
    await user.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
    await user.type(screen.getByLabelText("Name *"), "Jo Smith");
    if (fill.email) await user.type(screen.getByLabelText("Email"), fill.email);
    if (fill.address) await user.type(screen.getByLabelText("Address"), fill.address);
    await user.click(screen.getByRole("button", { name: "Save" }));
    const form = screen.getByRole("button", { name: "Save" }).closest("form") as HTMLElement;
    expect(within(form).getByRole("alert")).toHaveTextContent(text);
    expect(screen.getByLabelText(field)).toHaveFocus();
    expect(native.names()).not.toContain("create_entity");
  });

  it("a failed Update is told inside the form", async () => {
    const user = userEvent.setup();
    native.set("update_entity", fails("Query returned no rows"));
    showPage({ beneficiaries: [beneficiary("b1", "Jane Smith")] });
    await openTab("Beneficiaries");
    await user.click(screen.getByRole("button", { name: "Edit Jane Smith" }));
    await user.click(screen.getByRole("button", { name: "Update" }));
    const form = screen.getByRole("button", { name: "Update" }).closest("form") as HTMLElement;
    expect(await within(form).findByRole("alert")).toHaveTextContent("Query returned no rows");
  });

  it("a schema refusal focuses the first field in error", async () => {
    const user = userEvent.setup();
    showPage({ beneficiaries: [] });
    await openTab("Beneficiaries");
    await user.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
    await user.type(screen.getByLabelText("Name *"), "J");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByLabelText("Name *")).toHaveFocus();
  });
});

describe("page structure", () => {
  it("the page title is the one level-1 heading", () => {
    render(
      <MemoryRouter>
        <AppLayout title="Smith Family Trust">
          <p>content</p>
        </AppLayout>
      </MemoryRouter>,
    );
    expect(screen.getAllByRole("heading", { level: 1 }).map((h) => h.textContent)).toEqual(["Smith Family Trust"]);
    expect(screen.getByRole("heading", { name: "Vellacorde" }).tagName).toBe("H2");
  });

  it("the terms text in view mode is a focusable region", async () => {
    native.set("get_trust", { ...TRUST, terms: "ARTICLE I\nTerms body." });
    render(<TrustDocumentPanel trustId="t1" />);
    const region = await screen.findByRole("region", { name: "Terms text" });
    expect(region).toHaveAttribute("tabindex", "0");
    // The stored terms replace the empty state once their read answers.
    await waitFor(() => expect(region).toHaveTextContent("Terms body."));
    await act(async () => region.focus());
    expect(region).toHaveFocus();
  });
});
