// The command table: the eight commands the page may invoke through the bridge.
#pragma once

#include <expected>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "preview_server.h"

namespace tolami {

struct CommandOutcome {
  enum class Kind { kResolved, kRejected, kNotHandled };
  Kind kind = Kind::kNotHandled;
  // kResolved: the result as JSON text ("null" for commands without a result).
  // kRejected: the error text itself (the operation's Korean message or "invalid args ...").
  std::string text;
};

// The project folders the pupil chose in the folder dialog during this run. The preview
// frame shares the page's origin, so a script of a previewed project could reach the bridge
// too; limiting the folder commands to chosen folders keeps it out of every other folder.
struct FolderGrants {
  std::set<std::string> folders;
};

// Runs the command `name` (exact, case-sensitive) with the JSON argument object `args`.
// Arguments are read in the table's order and the first missing or non-string one rejects
// the call before anything runs; keys a command does not read are ignored.
CommandOutcome dispatch_command(std::string_view name, const nlohmann::json& args,
                                ServerStore& store);

// The same, for the window's bridge: once its arguments are read, a command that names a
// folder not in `grants` is refused with messages::kFolderNotFound and does nothing.
CommandOutcome dispatch_command(std::string_view name, const nlohmann::json& args,
                                ServerStore& store, const FolderGrants& grants);

// The folder of a request outside the command table that reads a project folder as the
// folder commands do: args.folderPath, read and checked against `grants` exactly as those
// commands read and check it. The error is the text such a command would reject with.
std::expected<std::string, std::string> granted_folder(std::string_view request,
                                                       const nlohmann::json& args,
                                                       const FolderGrants& grants);

// One file of a project folder the page names: the folder and the path relative to it.
struct ProjectFileTarget {
  std::string folder;
  std::string file_path;
  bool operator==(const ProjectFileTarget&) const = default;
};

// The file of a request outside the command table that writes one project file:
// args.folderPath and args.filePath, read as the file commands read them, the folder checked
// against `grants` and the path by the path rules, so that a refusal comes before any bytes
// are sent. The error is the text such a command would reject with.
std::expected<ProjectFileTarget, std::string> granted_file(std::string_view request,
                                                           const nlohmann::json& args,
                                                           const FolderGrants& grants);

// {"url":…,"port":…,"folderName":…}, in that key order.
std::string server_response_to_json(const ServerResponse& response);

}  // namespace tolami
