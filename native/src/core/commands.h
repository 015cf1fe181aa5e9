// The command table: the operation of each command the page may invoke through the bridge.
// The commands, their arguments and each argument's kind are the contract's
// (contract/bridge.json, generated into bridge_contract.h); an argument's kind decides how it is
// checked.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_contract.h"
#include "project_server.h"

namespace tolami {

struct CommandOutcome {
  enum class Kind { kResolved, kRejected, kNotHandled };
  Kind kind = Kind::kNotHandled;
  // kResolved: the result as JSON text ("null" for commands without a result).
  // kRejected: the error text itself (the operation's Korean message or "invalid args ...").
  std::string text;
};

// The project folder the pupil chose last in the folder dialog, while its project is open:
// the only folder the folder commands may touch. Choosing another folder replaces it, and
// going home ends it, so a folder opened earlier in the run is out of reach again.
struct FolderGrants {
  std::optional<std::string> open_project;
  bool covers(const std::string& folder) const { return open_project == folder; }
};

// Runs the command `name` (exact, case-sensitive) with the JSON argument object `args`.
// Arguments are read in the contract's order and the first missing or non-string one rejects
// the call before anything runs; keys a command does not read are ignored.
CommandOutcome dispatch_command(std::string_view name, const nlohmann::json& args,
                                ServerStore& store);

// The same, for the window's bridge: once its arguments are read, a command with an argument of
// the kind kProjectFolder that is not the granted folder is refused with
// messages::kFolderNotFound and does nothing, whatever the argument's key.
CommandOutcome dispatch_command(std::string_view name, const nlohmann::json& args,
                                ServerStore& store, const FolderGrants& grants);

// The arguments of a bridge request outside the command table (`request`'s contract entry),
// read and checked as the commands read and check theirs: text values in the contract's order.
// The error is the text such a command would reject with.
std::expected<std::vector<std::string>, std::string> granted_arguments(
    const contract::Request& request, const nlohmann::json& args, const FolderGrants& grants);

// One file of a project folder the page names: the folder and the path relative to it.
struct ProjectFileTarget {
  std::string folder;
  std::string file_path;
  bool operator==(const ProjectFileTarget&) const = default;
};

// The file of a request outside the command table that writes one project file (its contract
// entry names a project folder and a project path, in that order): read as the file commands
// read them, the folder checked against `grants` and the path by the path rules, so that a
// refusal comes before any bytes are sent. The error is the text such a command would reject
// with.
std::expected<ProjectFileTarget, std::string> granted_file(const contract::Request& request,
                                                           const nlohmann::json& args,
                                                           const FolderGrants& grants);

// {"url":…,"port":…,"folderName":…}, in that key order.
std::string server_response_to_json(const ServerResponse& response);

}  // namespace tolami
