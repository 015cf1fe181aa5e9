// Formatting of operating-system errors for the Korean messages the commands return.
#pragma once

#include <expected>
#include <string>

namespace tolami {

// A command either succeeds with nothing or fails with one complete Korean message.
using Status = std::expected<void, std::string>;

// "<system text> (os error <n>)" for an errno value, the tail of every message that
// carries an operating-system failure.
std::string describe_os_error(int error_number);

}  // namespace tolami
