#include "services/record_decryption.hpp"

#include "encryption/field_encryption.hpp"
#include "store/record_columns.hpp"

namespace vellacorde::services {

using store::OptText;

// Only the protected members take part: decrypt_entity_fields hands every other member back
// unchanged, so the record's value form is cut down to them.
template <class R>
RecordDecryption<R>::RecordDecryption(const encryption::Session &session, std::string_view type)
    : session(session), entity_type(type) {
  for (const auto &name : encryption::protected_fields(type)) {
    if (auto member = store::optional_text_field<R>(name))
      slots.emplace_back(name, member);
  }
}

template <class R> void RecordDecryption<R>::apply(R &record) const {
  if (slots.empty())
    return;
  // The stored values move into the object and back; nothing is copied but by the pass.
  Json sealed = Json::object();
  for (const auto &[name, member] : slots) {
    if (record.*member)
      sealed.emplace(name, std::move(*(record.*member)));
  }
  if (sealed.empty())
    return;
  auto opened = encryption::decrypt_entity_fields(session, entity_type, sealed);
  // A result that does not read back as text leaves the record as it was read.
  bool readable = opened.is_object();
  for (const auto &[name, member] : slots) {
    auto it = readable ? opened.find(name) : opened.end();
    if (readable && it != opened.end() && !it->is_string())
      readable = false;
  }
  Json &source = readable ? opened : sealed;
  for (const auto &[name, member] : slots) {
    auto it = source.find(name);
    if (it != source.end())
      record.*member = std::move(it->template get_ref<std::string &>());
  }
}

#define VELLACORDE_DECRYPTION(Kind, ...) template struct RecordDecryption<store::Kind>;
VELLACORDE_ENTITY_KINDS(VELLACORDE_DECRYPTION)
#undef VELLACORDE_DECRYPTION
// A grantor's versions hold the grantor's protected fields.
template struct RecordDecryption<store::GrantorVersion>;

void decrypt_records(const encryption::Session &session, store::EntityResponse &records) {
  store::for_each_record_list([&](const auto &list) {
    using R = typename std::decay_t<decltype(list)>::Record;
    decrypt_list(session, store::Table<R>::entity_type, records.*(list.member));
  });
}

} // namespace vellacorde::services
