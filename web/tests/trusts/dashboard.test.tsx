import { render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { Dashboard } from "../../src/trusts/Dashboard";
import { native } from "../fakeInvoke";
import { trust } from "./trustListFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

function countOf(caption: string): string | null | undefined {
  return screen.getByText(caption).previousElementSibling?.textContent;
}

async function showDashboard(trusts: unknown[]) {
  native.reset({ get_trusts: trusts });
  render(
    <MemoryRouter>
      <Dashboard />
    </MemoryRouter>,
  );
  await screen.findByText("Recent Trusts");
}

beforeEach(() => {
  useAppStore.setState({ ...initialAppState });
});

describe("Dashboard", () => {
  // get_trusts answers most recently updated first; the dashboard keeps that order.
  const six = [
    trust("t6", "Sixth", { day: 6, is_draft: true, type: "special_needs" }),
    trust("t5", "Fifth", { day: 5, state: null }),
    trust("t4", "Fourth", { day: 4, is_draft: true, type: "family_pot" }),
    trust("t3", "Third", { day: 3, type: "" }),
    trust("t2", "Second", { day: 2 }),
    trust("t1", "First", { day: 1 }),
  ];

  it("counts all, draft and active trusts from one get_trusts", async () => {
    await showDashboard(six);
    expect(countOf("Total Trusts")).toBe("6");
    expect(countOf("Draft Trusts")).toBe("2");
    expect(countOf("Active Trusts")).toBe("4");
    expect(native.names()).toEqual(["get_trusts"]);
  });

  it("lists the five most recently updated trusts as links with type, state and date", async () => {
    await showDashboard(six);
    const links = within(screen.getByRole("list")).getAllByRole("link");
    expect(links.map((l) => l.getAttribute("href"))).toEqual([
      "/trusts/t6",
      "/trusts/t5",
      "/trusts/t4",
      "/trusts/t3",
      "/trusts/t2",
    ]);
    expect(screen.queryByText("First")).not.toBeInTheDocument();
    const date = (day: number) => new Date(`2026-01-0${day}T12:00:00Z`).toLocaleDateString();
    expect(links[0]).toHaveTextContent(`SixthSpecial Needs Trust • CA • Updated ${date(6)}`);
    expect(links[1]).toHaveTextContent(`Living Trust • No state • Updated ${date(5)}`);
    expect(links[2]).toHaveTextContent("family_pot • CA");
    expect(links[3]).toHaveTextContent("Not specified • CA");
  });

  it("invites the first trust when there is none", async () => {
    await showDashboard([]);
    expect(screen.getByText("No trusts yet. Create your first trust!")).toBeInTheDocument();
    expect(countOf("Total Trusts")).toBe("0");
  });

  it("shows only Loading... while the list is read", async () => {
    let answer: (value: unknown) => void = () => {};
    native.reset({ get_trusts: () => new Promise((resolve) => (answer = resolve)) });
    render(
      <MemoryRouter>
        <Dashboard />
      </MemoryRouter>,
    );
    expect(screen.getByText("Loading...")).toBeInTheDocument();
    expect(screen.queryByText("Total Trusts")).not.toBeInTheDocument();
    answer([trust("a", "A")]);
    expect(await screen.findByText("Total Trusts")).toBeInTheDocument();
  });
});
