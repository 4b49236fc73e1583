#pragma once
// Decryption of records as they are read: the protected fields of an entity type that a record
// holds go through encryption::decrypt_entity_fields and come back in plain where the held data
// key opens them. A record whose result does not read back as text stays as it was read.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encryption/session.hpp"
#include "store/records.hpp"

namespace vellacorde::services {

// The pass of one entity type over records of kind R, set up once for a whole list. Exists for
// every record kind of a trust and for GrantorVersion.
template <class R> struct RecordDecryption {
  RecordDecryption(const encryption::Session &session, std::string_view type);
  void apply(R &record) const;

  const encryption::Session &session;
  std::string_view entity_type;
  // The record's protected members by JSON key.
  std::vector<std::pair<std::string, store::OptText R::*>> slots;
};

// The pass over one list, for the same record kinds.
template <class R>
void decrypt_list(const encryption::Session &session, std::string_view entity_type,
                  std::vector<R> &records) {
  RecordDecryption<R> pass(session, entity_type);
  for (auto &record : records)
    pass.apply(record);
}

// The pass over every list of a trust's records, each with its own entity type.
void decrypt_records(const encryption::Session &session, store::EntityResponse &records);

} // namespace vellacorde::services
