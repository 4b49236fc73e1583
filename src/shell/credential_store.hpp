#pragma once
// The credential store of the desktop: Secret Service items (over libsecret) with the
// attributes service = the application identifier, account = "db_encryption_key" and
// installation = the installation's id, labelled with the data folder and when the item was
// saved. Items of earlier versions lack the last attribute.
#include "encryption/credential_store.hpp"

namespace vellacorde::shell {

encryption::CredentialStore make_secret_credential_store();
// Makes the Secret Service store the process's credential store; call once at start-up.
void install_secret_credential_store();

} // namespace vellacorde::shell
