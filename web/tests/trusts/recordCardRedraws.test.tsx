// One write or reveal on a long list draws again only the card it changed: every re-read
// answers with new objects, as the bridge does, and the other cards must not be drawn again.
// A confirmed delete takes its card away without waiting for the re-read.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import type { Beneficiary } from "../../src/core/types";
import { native } from "../fakeInvoke";
import { renderDetailPage } from "./renderDetailPage";
import { beneficiary, entities } from "./recordFixtures";
import { trust } from "./trustListFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

// Every card draws one eye button per protected value, named after its record: counting
// those draws by record tells which cards were drawn.
const drawn = vi.hoisted(() => [] as string[]);
vi.mock("../../src/trusts/detail/RevealButton", async (original) => {
  const real = await original<typeof import("../../src/trusts/detail/RevealButton")>();
  return {
    RevealButton: (props: Parameters<typeof real.RevealButton>[0]) => {
      drawn.push(props.what.replace(/^\w+ of /, ""));
      return <real.RevealButton {...props} />;
    },
  };
});

const NAMES = ["Ann Lee", "Ben Lee", "Cal Lee", "Dee Lee"];

// What the native half holds; each read builds fresh records from it.
let stored: { id: string; name: string; changes: Partial<Beneficiary> }[];
const read = () => entities({ beneficiaries: stored.map(({ id, name, changes }) => beneficiary(id, name, changes)) });

beforeEach(async () => {
  useAppStore.setState({ ...initialAppState });
  stored = NAMES.map((name, i) => ({ id: `b${i}`, name, changes: {} }));
  native.reset({
    get_trust: trust("t1", "Smith Family Trust"),
    get_trust_tax_id: null,
    get_amendment_count: 0,
    get_asset_beneficiaries: [],
    get_entities: read,
    update_entity: ({ id }: Record<string, unknown>) => {
      stored = stored.map((r) => (r.id === id ? { ...r, changes: { conditions: "Only after graduation" } } : r));
      return id;
    },
    delete_entity: ({ id }: Record<string, unknown>) => {
      stored = stored.filter((r) => r.id !== id);
      return null;
    },
  });
  renderDetailPage();
  await userEvent.click(await screen.findByRole("button", { name: "Beneficiaries 4 items" }));
  await screen.findByRole("article", { name: "Dee Lee" });
});

const card = (name: string) => within(screen.getByRole("article", { name }));

describe("a long list draws again only the changed card", () => {
  it.each([
    [
      "revealing one value",
      async () => {
        await userEvent.click(card("Ben Lee").getByRole("button", { name: "Toggle reveal: Email of Ben Lee" }));
        expect(card("Ben Lee").getByText("ann@example.com")).toBeInTheDocument();
      },
      ["Ben Lee"],
    ],
    [
      "saving an edited record",
      async () => {
        await userEvent.click(card("Ben Lee").getByRole("button", { name: "Edit Ben Lee" }));
        drawn.length = 0;
        await userEvent.click(screen.getByRole("button", { name: "Update" }));
        await waitFor(() => expect(card("Ben Lee").getByText("Only after graduation")).toBeInTheDocument());
        await screen.findByRole("button", { name: "+ Add Beneficiary" });
      },
      ["Ben Lee"],
    ],
    [
      "deleting a record",
      async () => {
        await userEvent.click(card("Ben Lee").getByRole("button", { name: "Delete Ben Lee" }));
        await userEvent.click(screen.getByRole("button", { name: "Confirm" }));
        await waitFor(() => expect(screen.queryByRole("article", { name: "Ben Lee" })).not.toBeInTheDocument());
        expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
      },
      [],
    ],
  ])("%s", async (_case, act, redrawn) => {
    drawn.length = 0;
    await act();
    expect(new Set(drawn)).toEqual(new Set(redrawn));
    expect(screen.getAllByRole("article")).toHaveLength(redrawn.length === 0 ? NAMES.length - 1 : NAMES.length);
  });
});

it("a confirmed delete takes its card away before the re-read has answered", async () => {
  let answer = () => {};
  native.set("get_entities", () => new Promise((resolve) => (answer = () => resolve(read()))));
  await userEvent.click(card("Ben Lee").getByRole("button", { name: "Delete Ben Lee" }));
  await userEvent.click(screen.getByRole("button", { name: "Confirm" }));
  await waitFor(() => expect(screen.queryByRole("article", { name: "Ben Lee" })).not.toBeInTheDocument());
  expect(native.names().slice(-2)).toEqual(["delete_entity", "get_entities"]);
  answer();
  await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
  expect(screen.getAllByRole("article").map((a) => a.getAttribute("aria-label"))).toEqual([
    "Ann Lee",
    "Cal Lee",
    "Dee Lee",
  ]);
});
