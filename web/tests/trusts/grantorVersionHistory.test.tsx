import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { GrantorVersion } from "../../src/core/types";
import { GrantorVersionHistory } from "../../src/trusts/GrantorVersionHistory";
import { fails, native } from "../fakeInvoke";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

function version(n: number, changes: Partial<GrantorVersion> = {}): GrantorVersion {
  return {
    id: `v${n}`,
    grantor_id: "g1",
    version: n,
    name: "Gail Grant",
    address: "12 Elm Street",
    city: "Austin",
    state: "TX",
    zip: "78701",
    email: "gail@mail.com",
    phone: "(555) 123-4567",
    conditions: null,
    created_at: `2026-01-0${n}T12:00:00.000000+00:00`,
    ...changes,
  };
}

function showHistory() {
  render(
    <MemoryRouter initialEntries={["/trust/t1/versions/g1"]}>
      <Routes>
        <Route path="/trust/:trustId/versions/:grantorId" element={<GrantorVersionHistory />} />
      </Routes>
    </MemoryRouter>,
  );
}

const versionCard = (n: number) => within(screen.getByRole("article", { name: `Version ${n}` }));

function row(n: number, field: string) {
  return within(versionCard(n).getByText(`${field}:`).parentElement as HTMLElement);
}

let stored: GrantorVersion[];

beforeEach(() => {
  stored = [version(3), version(1, { email: "", conditions: "While living" }), version(2)];
  native.reset({
    get_grantor_versions: () => stored,
    restore_grantor_version: ({ versionId }: Record<string, unknown>) => {
      const restored = version(stored.length + 1);
      stored = [restored, ...stored];
      return { ...restored, id: String(versionId) };
    },
  });
});

describe("listing", () => {
  it("lists the versions highest first with their masked rows in order", async () => {
    showHistory();
    expect(screen.getByText("Loading...")).toBeInTheDocument();
    await screen.findByRole("heading", { name: "Grantor Version History" });
    expect(native.argsOf("get_grantor_versions")).toEqual([{ grantorId: "g1", entityType: "grantor" }]);
    expect(screen.getAllByRole("heading", { level: 3 }).map((h) => h.textContent)).toEqual([
      "Version 3",
      "Version 2",
      "Version 1",
    ]);
    expect(screen.getByRole("link", { name: "Back to Trust" })).toHaveAttribute("href", "/trusts/t1");

    const rows = (n: number) =>
      versionCard(n)
        .getAllByText(/^[a-z]+:$/)
        .map((label) => label.textContent);
    expect(rows(2)).toEqual(["email:", "phone:", "address:", "city:", "state:", "zip:"]);
    expect(rows(1)).toEqual(["phone:", "address:", "city:", "state:", "zip:"]);
    expect(row(2, "phone").getByText("****4567")).toBeInTheDocument();
    expect(row(2, "address").getByText("****")).toBeInTheDocument();
    expect(row(2, "zip").getByText("****8701")).toBeInTheDocument();
    expect(versionCard(1).getByText("Conditions: While living")).toBeInTheDocument();
    expect(versionCard(1).getByText("Gail Grant")).toBeInTheDocument();
  });

  it("reveals one value of one version per press", async () => {
    const user = userEvent.setup();
    showHistory();
    await screen.findByRole("heading", { name: "Grantor Version History" });
    const toggle = row(2, "phone").getByRole("button", { name: /^Toggle reveal/ });
    expect(toggle).toHaveAttribute("title", "Toggle reveal");
    expect(toggle).toHaveTextContent("👁️");
    await user.click(toggle);
    expect(row(2, "phone").getByText("(555) 123-4567")).toBeInTheDocument();
    expect(toggle).toHaveTextContent("🙈");
    expect(row(3, "phone").getByText("****4567")).toBeInTheDocument();
    expect(row(2, "email").getByText("****")).toBeInTheDocument();
    await user.click(toggle);
    expect(row(2, "phone").getByText("****4567")).toBeInTheDocument();
  });

  it("shows a failed load as its text", async () => {
    native.set("get_grantor_versions", fails("Grantor not found"));
    showHistory();
    expect(await screen.findByRole("alert")).toHaveTextContent("Grantor not found");
    expect(screen.getByText("No versions yet.")).toBeInTheDocument();
  });
});

describe("restoring", () => {
  it("restores once after confirmation and lists the new snapshot, keeping what was revealed", async () => {
    const user = userEvent.setup();
    showHistory();
    await screen.findByRole("heading", { name: "Grantor Version History" });
    await user.click(row(1, "phone").getByRole("button", { name: /^Toggle reveal/ }));
    await user.click(versionCard(1).getByRole("button", { name: /^Restore\b/ }));

    const dialog = screen.getByRole("dialog", { name: "Restore Version" });
    expect(dialog).toHaveTextContent("Restore this version? The current grantor data will be overwritten.");
    await user.click(within(dialog).getByRole("button", { name: /^Restore\b/ }));

    expect(native.argsOf("restore_grantor_version")).toEqual([{ versionId: "v1" }]);
    expect(await screen.findByRole("heading", { name: "Version 4" })).toBeInTheDocument();
    expect(native.argsOf("get_grantor_versions")).toHaveLength(2);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(row(1, "phone").getByText("(555) 123-4567")).toBeInTheDocument();
  });

  it("calls nothing when the confirmation is cancelled", async () => {
    const user = userEvent.setup();
    showHistory();
    await screen.findByRole("heading", { name: "Grantor Version History" });
    await user.click(versionCard(2).getByRole("button", { name: /^Restore\b/ }));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.names()).toEqual(["get_grantor_versions"]);
  });

  it("shows a failed restore as its text and keeps the list", async () => {
    const user = userEvent.setup();
    native.set("restore_grantor_version", fails("Version not found"));
    showHistory();
    await screen.findByRole("heading", { name: "Grantor Version History" });
    await user.click(versionCard(2).getByRole("button", { name: /^Restore\b/ }));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: /^Restore\b/ }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Version not found");
    expect(screen.getAllByRole("article")).toHaveLength(3);
  });
});
