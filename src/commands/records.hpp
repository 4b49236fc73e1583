#pragma once
// The record kinds and their JSON forms under the commands' own names; they are defined with the
// store, which reads and writes them.
#include "store/records.hpp"

namespace vellacorde::commands {

using store::OptText;

using store::Asset;
using store::AuditLogEntry;
using store::Beneficiary;
using store::Document;
using store::EntityResponse;
using store::Grantor;
using store::GrantorVersion;
using store::MeetingMinute;
using store::Representative;
using store::Trust;
using store::Trustee;
using store::TrustProtector;

using store::append_reply;
using store::from_value;
using store::optional_text_field;
using store::read_row;
using store::read_rows;
using store::reply_form;
using store::reply_text;
using store::rolled_back;
using store::value_form;

} // namespace vellacorde::commands
