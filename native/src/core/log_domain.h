// The GLib log domain of the host's and its web extension's debug lines
// (G_MESSAGES_DEBUG=tolami shows both).
#pragma once

namespace tolami {

inline constexpr const char* kLogDomain = "tolami";

}  // namespace tolami
