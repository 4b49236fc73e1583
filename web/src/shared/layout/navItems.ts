export interface NavItem {
  id: string;
  label: string;
  icon: string;
  path: string;
}

export const NAV_ITEMS: NavItem[] = [
  { id: "dashboard", label: "Dashboard", icon: "📊", path: "/" },
  { id: "trusts", label: "Trusts", icon: "📁", path: "/trusts" },
  { id: "settings", label: "Settings", icon: "⚙️", path: "/settings" },
];
