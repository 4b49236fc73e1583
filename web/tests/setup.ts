import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";
import { dropHeldDrafts } from "../src/shared/heldDrafts";

afterEach(() => {
  cleanup();
  localStorage.clear();
  // A test that ends on the lock screen leaves its screens' drafts held for the next one.
  dropHeldDrafts();
});
