#include "services/masking.hpp"

#include <unicode/utf8.h>

#include <vector>

namespace vellacorde::services {

std::string mask_tax_id(std::string_view tax_id) {
  // Start offsets of each character; an ill-formed byte counts as one
  // character.
  std::vector<std::size_t> starts;
  int32_t pos = 0;
  const auto length = static_cast<int32_t>(tax_id.size());
  while (pos < length) {
    starts.push_back(static_cast<std::size_t>(pos));
    UChar32 c = 0;
    U8_NEXT(tax_id.data(), pos, length, c);
    (void)c;
  }
  if (starts.size() < 5)
    return "****";
  return "*****" + std::string(tax_id.substr(starts[starts.size() - 4]));
}

} // namespace vellacorde::services
