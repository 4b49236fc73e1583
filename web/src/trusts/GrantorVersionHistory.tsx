// Placeholder until this screen is built.
export function GrantorVersionHistory() {
  return <p className="text-gray-500">GrantorVersionHistory</p>;
}
