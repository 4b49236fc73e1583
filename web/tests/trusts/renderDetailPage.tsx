import { render } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { TrustDetailPage } from "../../src/trusts/TrustDetailPage";

/** Draws the detail page of trust `id` at its route, with stand-ins for the pages it links to. */
export function renderDetailPage(id = "t1") {
  return render(
    <MemoryRouter initialEntries={[`/trusts/${id}`]}>
      <Routes>
        <Route path="/trusts/:id" element={<TrustDetailPage />} />
        <Route path="/trusts" element={<p>Trust list page</p>} />
        <Route path="/trust/:trustId/amendments" element={<p>Amendments page</p>} />
        <Route path="/trust/:trustId/versions/:grantorId" element={<p>Versions page</p>} />
      </Routes>
    </MemoryRouter>,
  );
}
