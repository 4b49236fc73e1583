#include "lib/handlers.hpp"

namespace vellacorde::lib {

// Binds this group's commands into the dispatcher; none is served yet.
void add_amendment_handlers(HandlerMap&) {}

}  // namespace vellacorde::lib
