// Placeholder until this screen is built.
export function TrustList() {
  return <p className="text-gray-500">TrustList</p>;
}
