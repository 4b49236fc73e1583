#pragma once
// The export-reveal choice and what a document shows of a protected value. Every document
// reader turns its records' protected columns into their shown form here, column by column as
// the record kind's column table marks them, so a column made protected there is hidden or
// revealed in every document without a change elsewhere.
#include <string>
#include <string_view>
#include <type_traits>

#include "encryption/session.hpp"
#include "store/hidden_as.hpp"
// The column walk needs C++20; the few test files that build as C++17 (they read PDFs through
// qpdf, whose headers clang 14 cannot build as C++20) use only the functions above it.
#if __cplusplus >= 202002L
#include "store/record_columns.hpp"
#endif

namespace vellacorde::services {

// Whether the next exports show protected values in full. False at start, changed only by
// the set_export_reveal command, never stored, never reset by an export.
bool export_reveal(const encryption::Session &session);
void set_export_reveal(encryption::Session &session, bool reveal);

// "****" and the last four digits of a text that holds more than four, else "****"; the empty
// text stays empty.
std::string last_four_digits(std::string_view text);

// What a document shows of a protected value it hides, as its column table says.
using HiddenAs = store::HiddenAs;

// One protected value as a document prints it. Empty stays empty, also when stored as an
// encrypted empty text. Revealed: the plain text (a value no held key opens stays as stored).
// Hidden: "****", or only its last four digits when `kind` says so; a value no held key
// opens is "****" whatever it is.
std::string shown_protected(const encryption::Session &session, std::string_view stored,
                            HiddenAs kind, bool reveal);

// The tax id as a document prints it: whole when revealed, `mask_tax_id` of it when hidden, and
// "****" when no held key opens it (the tail of the ciphertext is not the tail of the tax id).
std::string shown_tax_id(const encryption::Session &session, std::string_view stored, bool reveal);

#if __cplusplus >= 202002L
// Every protected text column of `record` in its shown form; the other columns stay as read.
template <class R>
void show_protected_columns(const encryption::Session &session, R &record, bool reveal) {
  store::for_each_column<R>([&](const auto &column) {
    using Member = std::remove_cvref_t<decltype(record.*(column.member))>;
    if constexpr (std::is_same_v<Member, store::OptText>) {
      auto &value = record.*(column.member);
      if (store::holds_protected(column) && value)
        value = shown_protected(session, *value, column.hidden, reveal);
    } else if constexpr (std::is_same_v<Member, std::string>) {
      auto &value = record.*(column.member);
      if (store::holds_protected(column))
        value = shown_protected(session, value, column.hidden, reveal);
    }
  });
}

// Every protected text column of `record` opened (a value no held key opens stays as stored):
// what a document decides from a record (which clause, which wording) reads these, never the
// hidden form, so a column made protected changes what is printed of it and nothing else.
template <class R> void open_protected_columns(const encryption::Session &session, R &record) {
  show_protected_columns(session, record, true);
}

#endif

} // namespace vellacorde::services
