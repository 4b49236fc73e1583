// Placeholder until this screen is built.
export function AmendmentList() {
  return <p className="text-gray-500">AmendmentList</p>;
}
