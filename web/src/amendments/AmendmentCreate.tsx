// Placeholder until this screen is built.
export function AmendmentCreate() {
  return <p className="text-gray-500">AmendmentCreate</p>;
}
