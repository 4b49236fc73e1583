#pragma once
#include <string>
#include <string_view>

namespace vellacorde::services {

// "****" for fewer than five characters, otherwise "*****" and the last four
// characters (Unicode scalar values, so a trailing accented letter stays
// whole).
std::string mask_tax_id(std::string_view tax_id);

} // namespace vellacorde::services
