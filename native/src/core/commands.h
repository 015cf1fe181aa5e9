// The command table: the nine commands the page may invoke through the bridge, each with
// its arguments and what they mean.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The project folder the pupil chose last in the folder dialog, while its project is open:
// the only folder the folder commands may touch. Choosing another folder replaces it, and
// going home ends it, so a folder opened earlier in the run is out of reach again.
struct FolderGrants {
  std::optional<std::string> open_project;
  bool covers(const std::string& folder) const { return open_project == folder; }
};

// What an argument of a bridge request means. The meaning, not the key's spelling, decides
// the checks: every project folder argument must be the granted one.
enum class ArgumentKind {
  kProjectFolder,  // an absolute folder path, checked against the grant
  kProjectPath,    // a path inside that folder, checked by the path rules where it is used
  kText,           // any text (a file's content)
  kUrl,            // an address for the system browser, checked by open_project_url
};

struct ArgumentSpec {
  std::string_view key;
  ArgumentKind kind;
};

// Runs the command `name` (exact, case-sensitive) with the JSON argument object `args`.
// Arguments are read in the table's order and the first missing or non-string one rejects
// the call before anything runs; keys a command does not read are ignored.
CommandOutcome dispatch_command(std::string_view name, const nlohmann::json& args,
                                ServerStore& store);

// The same, for the window's bridge: once its arguments are read, a command whose project
// folder argument is not the granted folder is refused with messages::kFolderNotFound and
// does nothing.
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
