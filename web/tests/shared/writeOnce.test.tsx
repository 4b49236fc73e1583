// Every button that sends a write sends it once: a second press at once, or the moment the
// button takes presses again, must not send it again before the screen has acted on the reply.
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactElement } from "react";
import { MemoryRouter, Route, Routes } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AmendmentCreate } from "../../src/amendments/AmendmentCreate";
import { AmendmentEditor } from "../../src/amendments/AmendmentEditor";
import { AmendmentList } from "../../src/amendments/AmendmentList";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import type { GrantorVersion } from "../../src/core/types";
import { GrantorVersionHistory } from "../../src/trusts/GrantorVersionHistory";
import { TrustDetailPage } from "../../src/trusts/TrustDetailPage";
import { TrustList } from "../../src/trusts/TrustList";
import { amendment, asJsonText, clause, signature } from "../amendments/amendmentFixtures";
import { native } from "../fakeInvoke";
import { beneficiary, entities } from "../trusts/recordFixtures";
import { trust } from "../trusts/trustListFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);
vi.mock("../../src/terms/TermsTab", () => ({ TermsTab: () => <p>Terms tab</p> }));

function at(path: string, pattern: string, screenElement: ReactElement) {
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path={pattern} element={screenElement} />
        <Route path="/trust/:trustId/amendments/:amendmentId" element={<p>Moved on</p>} />
        <Route path="*" element={<p>Moved on</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

const TRUST = trust("t1", "Smith Family Trust");

async function detailTab(title: string) {
  native.set("get_trust", TRUST);
  native.set("get_trust_tax_id", null);
  native.set("get_amendment_count", 0);
  native.set("get_asset_beneficiaries", []);
  native.set("get_entities", entities({ beneficiaries: [beneficiary("b1", "Jane Smith")] }));
  at("/trusts/t1", "/trusts/:id", <TrustDetailPage />);
  fireEvent.click(await screen.findByRole("button", { name: new RegExp(`^${title} \\d+ items$`) }));
}

const typeInto = (label: string | RegExp, text: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value: text } });

interface Case {
  button: string;
  /** The command of the write. */
  write: string;
  /** Draws the screen up to the press (the write's reply is set by the test). */
  arrange: () => Promise<void>;
  /** The button to press, when it is on screen. */
  find: () => HTMLElement | null;
  reply?: unknown;
}

const versions: GrantorVersion[] = [1, 2].map((n) => ({
  id: `v${n}`,
  grantor_id: "g1",
  version: n,
  name: "Gail Grant",
  address: null,
  city: null,
  state: null,
  zip: null,
  email: null,
  phone: null,
  conditions: null,
  created_at: "2026-01-01T12:00:00.000000+00:00",
}));

const confirmButton = (label = "Confirm") => {
  const dialog = screen.queryByRole("dialog");
  return dialog ? within(dialog).queryByRole("button", { name: label }) : null;
};

const CASES: Case[] = [
  {
    button: "Create Amendment",
    write: "create_amendment",
    reply: amendment("am-9", "First Amendment"),
    arrange: async () => {
      at("/trust/t1/amendments/new", "/trust/:trustId/amendments/new", <AmendmentCreate />);
      typeInto("Name *", "First Amendment");
    },
    find: () => screen.queryByRole("button", { name: /^(Create Amendment|Creating\.\.\.)$/ }),
  },
  {
    button: "Add Clause",
    write: "add_amendment_clause",
    reply: clause("cl-2", "New clause"),
    arrange: async () => {
      at("/trust/t1/amendments/am-1", "/trust/:trustId/amendments/:amendmentId", <AmendmentEditor />);
      await screen.findByRole("heading", { name: "First Amendment" });
      typeInto("Enter new clause text", "New clause");
    },
    find: () => screen.queryByRole("button", { name: "Add Clause" }),
  },
  {
    button: "Add Signature",
    write: "add_amendment_signature",
    reply: signature("sg-1", "John Smith"),
    arrange: async () => {
      at("/trust/t1/amendments/am-1", "/trust/:trustId/amendments/:amendmentId", <AmendmentEditor />);
      await screen.findByRole("heading", { name: "First Amendment" });
      typeInto("Signer name", "John Smith");
    },
    find: () => screen.queryByRole("button", { name: "Add Signature" }),
  },
  {
    button: "Promote to Global",
    write: "promote_amendment_clause_to_global",
    arrange: async () => {
      at("/trust/t1/amendments/am-1", "/trust/:trustId/amendments/:amendmentId", <AmendmentEditor />);
      await screen.findByRole("heading", { name: "First Amendment" });
    },
    // Once the success notice covers the screen, a new promotion is the user's own choice.
    find: () =>
      screen.queryByText("Clause promoted to global templates")
        ? null
        : screen.queryByRole("button", { name: /^Promote to Global/ }),
  },
  {
    button: "Confirm (delete amendment)",
    write: "delete_amendment",
    arrange: async () => {
      at("/trust/t1/amendments", "/trust/:trustId/amendments", <AmendmentList />);
      fireEvent.click(await screen.findByRole("button", { name: "Delete First Amendment" }));
    },
    find: () => confirmButton(),
  },
  {
    button: "Confirm (delete trust)",
    write: "delete_trust",
    arrange: async () => {
      native.set("get_trusts", [TRUST]);
      at("/trusts", "/trusts", <TrustList />);
      fireEvent.click(await screen.findByRole("button", { name: /^Delete / }));
    },
    find: () => confirmButton(),
  },
  {
    button: "Save (add beneficiary)",
    write: "create_entity",
    reply: "b2",
    arrange: async () => {
      await detailTab("Beneficiaries");
      fireEvent.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
      typeInto("Name *", "John Smith");
      typeInto("Email", "john@mail.com");
      typeInto("Address", "1 Main St");
    },
    find: () => screen.queryByRole("button", { name: "Save" }),
  },
  {
    button: "Update (beneficiary)",
    write: "update_entity",
    reply: "b1",
    arrange: async () => {
      await detailTab("Beneficiaries");
      fireEvent.click(screen.getByRole("button", { name: "Edit Jane Smith" }));
    },
    find: () => screen.queryByRole("button", { name: "Update" }),
  },
  {
    button: "Confirm (delete record)",
    write: "delete_entity",
    arrange: async () => {
      await detailTab("Beneficiaries");
      fireEvent.click(screen.getByRole("button", { name: "Delete Jane Smith" }));
    },
    find: () => confirmButton(),
  },
  {
    button: "Save (tax ID)",
    write: "set_trust_tax_id",
    arrange: async () => {
      await detailTab("Tax ID");
      fireEvent.click(screen.getByRole("button", { name: "Add Tax ID" }));
      typeInto("Tax ID", "123-45-6789");
    },
    find: () => screen.queryByRole("button", { name: /^(Save|Saving\.\.\.)$/ }),
  },
  {
    button: "Restore (version)",
    write: "restore_grantor_version",
    reply: versions[0],
    arrange: async () => {
      at("/trust/t1/versions/g1", "/trust/:trustId/versions/:grantorId", <GrantorVersionHistory />);
      fireEvent.click(await screen.findByRole("button", { name: "Restore Version 1" }));
    },
    find: () => confirmButton("Restore"),
  },
];

/** Lets every pending reply and redraw through, one turn at a time. */
async function turn() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

beforeEach(() => {
  useAppStore.setState({ ...initialAppState });
  native.reset({
    get_amendment_detail: asJsonText({
      amendment: amendment("am-1", "First Amendment"),
      clauses: [clause("cl-1", "Old clause")],
      signatures: [],
    }),
    get_amendments: asJsonText([amendment("am-1", "First Amendment")]),
    get_grantor_versions: versions,
    get_trust_tax_id: null,
  });
});

describe("a write is sent once per press sequence", () => {
  it.each(CASES)("$button", async ({ write, arrange, find, reply = null }) => {
    let answer: () => void = () => {};
    native.set(write, () => new Promise((resolve) => (answer = () => resolve(reply))));
    await arrange();
    const count = () => native.argsOf(write).length;

    const button = find();
    expect(button).not.toBeNull();
    // Two presses in the same tick, before anything is redrawn.
    fireEvent.click(button as HTMLElement);
    fireEvent.click(button as HTMLElement);
    await turn();
    expect(count()).toBe(1);

    // The reply arrives; from then on, press again the moment the button takes presses,
    // until the screen has acted on the reply.
    answer();
    for (let i = 0; i < 20; i++) {
      const again = find();
      if (again && !(again as HTMLButtonElement).disabled) fireEvent.click(again);
      await turn();
    }
    expect(count()).toBe(1);
  });
});
