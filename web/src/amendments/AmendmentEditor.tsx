// Placeholder until this screen is built.
export function AmendmentEditor() {
  return <p className="text-gray-500">AmendmentEditor</p>;
}
