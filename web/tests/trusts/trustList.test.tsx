import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useParams } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import type { Trust } from "../../src/core/types";
import { shownTrusts, TrustList } from "../../src/trusts/TrustList";
import { native } from "../fakeInvoke";
import { trust } from "./trustListFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

// Newest first, as get_trusts answers.
const TRUSTS: Trust[] = [
  trust("t1", "Smith Family Trust", { day: 9, type: "living", is_draft: true }),
  trust("t2", "Baker Living Trust", { day: 7, type: "special_needs", terms_notarized: true }),
  trust("t3", "Carter Estate", { day: 5, type: "living", state: null }),
  trust("t4", "Adams Trust", { day: 3, type: "unknown_kind" }),
];

function DetailProbe() {
  return <p>Detail page {useParams().id}</p>;
}

function cardNames(): string[] {
  return screen.queryAllByRole("heading", { level: 3 }).map((h) => h.textContent ?? "");
}

function cardOf(name: string): HTMLElement {
  return screen.getByRole("heading", { level: 3, name }).closest("li") as HTMLElement;
}

async function showList(trusts: Trust[] = TRUSTS) {
  native.reset({ get_trusts: trusts, delete_trust: null });
  render(
    <MemoryRouter initialEntries={["/trusts"]}>
      <Routes>
        <Route path="/trusts" element={<TrustList />} />
        <Route path="/trusts/new" element={<p>Wizard page</p>} />
        <Route path="/trusts/:id" element={<DetailProbe />} />
      </Routes>
    </MemoryRouter>,
  );
  await screen.findByText("All Trusts");
}

beforeEach(() => {
  useAppStore.setState({ ...initialAppState });
});

describe("shown trusts", () => {
  it.each([
    ["search ignores case", "TRUST", "", ["Smith Family Trust", "Baker Living Trust", "Adams Trust"]],
    ["search matches inside the name", "estate", "", ["Carter Estate"]],
    ["type filter alone", "", "living", ["Smith Family Trust", "Carter Estate"]],
    ["type filter with search: both must hold", "trust", "living", ["Smith Family Trust"]],
    ["nothing matches", "zzz", "", []],
  ])("%s", (_case, search, filter, expected) => {
    expect(shownTrusts(TRUSTS, search, filter, "updated_at", "desc").map((t) => t.name)).toEqual(expected);
  });

  it("keeps the list's order for ties and counts a missing name as empty", () => {
    const tied = [
      trust("a", "Same", { type: "x" }),
      trust("b", "Same", { type: "x" }),
      { ...trust("c", ""), name: null } as unknown as Trust,
    ];
    expect(shownTrusts(tied, "", "", "name", "asc").map((t) => t.id)).toEqual(["c", "a", "b"]);
    expect(shownTrusts(tied, "", "", "type", "desc").map((t) => t.id)).toEqual(["a", "b", "c"]);
    expect(shownTrusts(tied, "s", "", "name", "asc").map((t) => t.id)).toEqual(["a", "b"]);
  });
});

describe("TrustList", () => {
  it("shows each trust's card with its badges, type label and state", async () => {
    await showList();
    expect(cardNames()).toEqual(["Smith Family Trust", "Baker Living Trust", "Carter Estate", "Adams Trust"]);
    const smith = within(cardOf("Smith Family Trust"));
    expect(smith.getByText("Draft")).toBeInTheDocument();
    expect(smith.queryByText("✓ Notarized")).not.toBeInTheDocument();
    const baker = within(cardOf("Baker Living Trust"));
    expect(baker.getByText("✓ Notarized")).toBeInTheDocument();
    expect(baker.getByText("Active")).toBeInTheDocument();
    expect(baker.getByText("Special Needs Trust")).toBeInTheDocument();
    expect(within(cardOf("Adams Trust")).getByText("unknown_kind")).toBeInTheDocument();
    expect(within(cardOf("Carter Estate")).getByText("Not specified")).toBeInTheDocument();
  });

  it("filters by search and type as the user types, without reading the list again", async () => {
    const user = userEvent.setup();
    await showList();
    await user.type(screen.getByRole("searchbox", { name: "Search by name..." }), "TRUST");
    expect(cardNames()).toEqual(["Smith Family Trust", "Baker Living Trust", "Adams Trust"]);
    await user.selectOptions(screen.getByRole("combobox", { name: "Trust type" }), "living");
    expect(cardNames()).toEqual(["Smith Family Trust"]);
    await user.clear(screen.getByRole("searchbox"));
    await user.type(screen.getByRole("searchbox"), "baker");
    expect(screen.getByText("No trusts match your search")).toBeInTheDocument();
    expect(native.names()).toEqual(["get_trusts"]);
  });

  it("tells the number shown, or that none matches, in one polite status region that follows the search", async () => {
    const user = userEvent.setup();
    await showList();
    // One region for the whole life of the list: a region drawn anew with its text is not read out.
    const region = screen.getByRole("status");
    expect(region).toHaveAttribute("aria-live", "polite");
    expect(region).toHaveTextContent("4 trusts shown");
    const search = screen.getByRole("searchbox", { name: "Search by name..." });
    await user.type(search, "estate");
    expect(screen.getByRole("status")).toBe(region);
    expect(region).toHaveTextContent(/^1 trust shown$/);
    await user.type(search, "zzz");
    expect(region).toHaveTextContent(/^No trusts match your search$/);
    await user.clear(search);
    await user.selectOptions(screen.getByRole("combobox", { name: "Trust type" }), "living");
    expect(screen.getByRole("status")).toBe(region);
    expect(region).toHaveTextContent(/^2 trusts shown$/);
  });

  it("offers only the types present, each once, sorted by key", async () => {
    await showList();
    const options = within(screen.getByRole("combobox", { name: "Trust type" })).getAllByRole("option");
    expect(options.map((o) => [o.getAttribute("value"), o.textContent])).toEqual([
      ["", "All types"],
      ["living", "Living Trust"],
      ["special_needs", "Special Needs Trust"],
      ["unknown_kind", "unknown_kind"],
    ]);
  });

  it("toggles sort direction on the active key and starts a new key ascending", async () => {
    const user = userEvent.setup();
    await showList();
    expect(screen.getByRole("button", { name: "Date ↓" })).toHaveAttribute("aria-pressed", "true");

    await user.click(screen.getByRole("button", { name: "Name" }));
    expect(screen.getByRole("button", { name: "Name ↑" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Date" })).toHaveAttribute("aria-pressed", "false");
    expect(cardNames()).toEqual(["Adams Trust", "Baker Living Trust", "Carter Estate", "Smith Family Trust"]);

    await user.click(screen.getByRole("button", { name: "Name ↑" }));
    expect(screen.getByRole("button", { name: "Name ↓" })).toBeInTheDocument();
    expect(cardNames()).toEqual(["Smith Family Trust", "Carter Estate", "Baker Living Trust", "Adams Trust"]);

    await user.click(screen.getByRole("button", { name: "Date" }));
    expect(screen.getByRole("button", { name: "Date ↑" })).toBeInTheDocument();
    expect(cardNames()).toEqual(["Adams Trust", "Carter Estate", "Baker Living Trust", "Smith Family Trust"]);

    await user.click(screen.getByRole("button", { name: "Type" }));
    expect(cardNames()).toEqual(["Smith Family Trust", "Carter Estate", "Baker Living Trust", "Adams Trust"]);
  });

  it("deletes a trust only after confirmation, then reads the list again", async () => {
    const user = userEvent.setup();
    await showList();
    await user.click(within(cardOf("Carter Estate")).getByRole("button", { name: /^Delete / }));
    const dialog = screen.getByRole("dialog", { name: 'Are you sure you want to delete "Carter Estate"?' });
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.argsOf("delete_trust")).toEqual([]);

    native.set(
      "get_trusts",
      TRUSTS.filter((t) => t.id !== "t3"),
    );
    await user.click(within(cardOf("Carter Estate")).getByRole("button", { name: /^Delete / }));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Confirm" }));
    await waitFor(() => expect(screen.queryByText("Carter Estate")).not.toBeInTheDocument());
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.names()).toEqual(["get_trusts", "delete_trust", "get_trusts"]);
    expect(native.argsOf("delete_trust")).toEqual([{ id: "t3" }]);
  });

  it.each([
    ["the next card's View button", "t3", () => within(cardOf("Adams Trust")).getByRole("button", { name: /^View / })],
    ["the + New Trust button after the last card", "t4", () => screen.getByRole("button", { name: "+ New Trust" })],
  ])("a confirmed delete moves the focus to %s", async (_name, id, target) => {
    const user = userEvent.setup();
    await showList();
    native.set(
      "get_trusts",
      TRUSTS.filter((t) => t.id !== id),
    );
    const name = TRUSTS.find((t) => t.id === id)!.name;
    await user.click(within(cardOf(name)).getByRole("button", { name: /^Delete / }));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Confirm" }));
    await waitFor(() => expect(document.activeElement).toBe(target()), { timeout: 10_000 });
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("deleting the last trust of the filtered type shows and applies All types", async () => {
    const user = userEvent.setup();
    await showList();
    const filter = screen.getByRole("combobox", { name: "Trust type" });
    await user.selectOptions(filter, "special_needs");
    expect(cardNames()).toEqual(["Baker Living Trust"]);
    native.set(
      "get_trusts",
      TRUSTS.filter((t) => t.id !== "t2"),
    );
    await user.click(within(cardOf("Baker Living Trust")).getByRole("button", { name: /^Delete / }));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Confirm" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    const after = screen.getByRole("combobox", { name: "Trust type" }) as HTMLSelectElement;
    expect(after.value).toBe("");
    expect(after.selectedOptions[0].textContent).toBe("All types");
    expect(cardNames()).toEqual(["Smith Family Trust", "Carter Estate", "Adams Trust"]);
    // Choosing a type again still works.
    await user.selectOptions(after, "living");
    expect(cardNames()).toEqual(["Smith Family Trust", "Carter Estate"]);
  });

  it("keeps the trust when delete_trust fails", async () => {
    const user = userEvent.setup();
    vi.spyOn(console, "error").mockImplementation(() => {});
    await showList();
    native.set("delete_trust", () => {
      throw "database is locked";
    });
    await user.click(within(cardOf("Adams Trust")).getByRole("button", { name: /^Delete / }));
    await user.click(screen.getByRole("button", { name: "Confirm" }));
    expect(await screen.findByText("Adams Trust")).toBeInTheDocument();
    expect(native.names()).toEqual(["get_trusts", "delete_trust"]);
  });

  it.each([
    ["View", () => within(cardOf("Baker Living Trust")).getByRole("button", { name: /^View / }), "Detail page t2"],
    ["+ New Trust", () => screen.getByRole("button", { name: "+ New Trust" }), "Wizard page"],
  ])("%s navigates to its page", async (_button, find, page) => {
    const user = userEvent.setup();
    await showList();
    await user.click(find());
    expect(screen.getByText(page)).toBeInTheDocument();
  });

  it("without trusts offers the first one and no controls", async () => {
    const user = userEvent.setup();
    await showList([]);
    expect(screen.getByText("No trusts yet")).toBeInTheDocument();
    expect(screen.queryByRole("searchbox")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Create Your First Trust" }));
    expect(screen.getByText("Wizard page")).toBeInTheDocument();
  });
});
