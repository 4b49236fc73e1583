import { useEffect, useRef, type ReactNode } from "react";
import { Navigate, Route, Routes, useLocation } from "react-router";
import { AmendmentCreate } from "../amendments/AmendmentCreate";
import { AmendmentEditor } from "../amendments/AmendmentEditor";
import { AmendmentList } from "../amendments/AmendmentList";
import { SettingsPage } from "../settings/SettingsPage";
import { Dashboard } from "../trusts/Dashboard";
import { GrantorVersionHistory } from "../trusts/GrantorVersionHistory";
import { TrustDetailPage } from "../trusts/TrustDetailPage";
import { TrustList } from "../trusts/TrustList";
import { TrustWizard } from "../trusts/TrustWizard";
import { dropHeldDrafts } from "../shared/drafts";
import { AppLayout } from "../shared/layout/AppLayout";

function framed(title: string, screen: ReactNode) {
  return <AppLayout title={title}>{screen}</AppLayout>;
}

// The router ranks a literal segment above a parameter, so "/trusts/new" is the wizard.
export function AppRoutes() {
  // Drafts held across a lock belong to the screen shown when it came; once the user moves on,
  // none of them is handed to a later visit.
  const { pathname } = useLocation();
  const shown = useRef(pathname);
  useEffect(() => {
    if (shown.current === pathname) return;
    shown.current = pathname;
    dropHeldDrafts();
  }, [pathname]);

  return (
    <Routes>
      <Route path="/" element={framed("Dashboard", <Dashboard />)} />
      <Route path="/trusts" element={framed("Trusts", <TrustList />)} />
      <Route path="/trusts/new" element={framed("Create Trust", <TrustWizard />)} />
      <Route path="/trusts/:id" element={<TrustDetailPage />} />
      <Route path="/trust/:trustId/amendments" element={framed("Amendments", <AmendmentList />)} />
      <Route path="/trust/:trustId/amendments/new" element={framed("New Amendment", <AmendmentCreate />)} />
      <Route path="/trust/:trustId/amendments/:amendmentId" element={framed("Edit Amendment", <AmendmentEditor />)} />
      <Route
        path="/trust/:trustId/versions/:grantorId"
        element={framed("Grantor Version History", <GrantorVersionHistory />)}
      />
      <Route path="/settings" element={<SettingsPage />} />
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}
