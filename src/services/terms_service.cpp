#include "services/terms_service.hpp"

namespace vellacorde::services {

Status check_and_regenerate(sqlite::Connection&, const std::string&) { return {}; }

}  // namespace vellacorde::services
