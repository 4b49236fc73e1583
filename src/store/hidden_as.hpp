#pragma once
// What a document shows of a protected value it hides, a trait of the value's column.

namespace vellacorde::store {

// Nothing at all ("****"), or the last four digits of a number its owner recognises by them (a
// phone, an account), as the page's display mask does.
enum class HiddenAs { nothing, last_four_digits };

} // namespace vellacorde::store
