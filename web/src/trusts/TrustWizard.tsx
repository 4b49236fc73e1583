// Placeholder until this screen is built.
export function TrustWizard() {
  return <p className="text-gray-500">TrustWizard</p>;
}
