#include "commands.h"

namespace tolami {

CommandOutcome dispatch_command(std::string_view, const nlohmann::json&, ServerStore&) {
  return {CommandOutcome::Kind::kNotHandled, {}};
}

}  // namespace tolami
