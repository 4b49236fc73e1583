// Placeholder until this screen is built.
export function Dashboard() {
  return <p className="text-gray-500">Dashboard</p>;
}
