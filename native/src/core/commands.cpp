/*
 * Turns a request from the page into a call of the matching operation and its result back into
 * text. dispatch finds the name in the contract's list, read_arguments pulls the strings out of
 * the JSON, and the handler at the same index runs with them. Server commands work on the
 * ServerStore the caller passes in, and this code keeps no state of its own. Requests outside the
 * table share the same argument reading through granted_arguments and granted_file, so they fail
 * with the same texts.
 */
#include "commands.h"

#include <optional>
#include <span>
#include <utility>

#include "browser_opener.h"
#include "messages.h"
#include "path_rules.h"
#include "project_files.h"
#include "project_json.h"

namespace tolami {
namespace {

using Json = nlohmann::json;
using contract::ArgumentKind;

// The kinds a command's argument may have: each is a JSON string. The folder dialog's kinds
// belong to the bridge's own requests, which read them themselves.
constexpr bool is_text_kind(ArgumentKind kind) {
  return kind == ArgumentKind::kProjectFolder || kind == ArgumentKind::kProjectPath ||
         kind == ArgumentKind::kText || kind == ArgumentKind::kUrl;
}

// Evaluated while compiling, so a contract entry with another kind of argument stops the build
// instead of reaching read_arguments, which accepts strings only.
constexpr bool every_argument_is_text(std::span<const contract::Request> requests) {
  for (const contract::Request& request : requests) {
    for (const contract::Argument& argument : request.arguments) {
      if (!is_text_kind(argument.kind)) return false;
    }
  }
  return true;
}
static_assert(every_argument_is_text(contract::kCommands),
              "a command of contract/bridge.json has an argument that is not text");

// Reads every argument a request's contract entry names, in its order: the first missing or
// non-string one is the bridge's argument error. With grants, an argument of the kind
// kProjectFolder that is not the granted folder is then refused, whatever its key.
std::expected<std::vector<std::string>, std::string> read_arguments(
    const contract::Request& request, const Json& args, const FolderGrants* grants) {
  std::vector<std::string> values;
  values.reserve(request.arguments.size());
  for (const contract::Argument& argument : request.arguments) {
    const Json* value = nullptr;
    // Arguments that are not an object count as an object without keys: a command with arguments
    // is rejected with "missing key", and one without arguments still runs.
    if (args.is_object()) {
      if (auto found = args.find(argument.key); found != args.end()) value = &*found;
    }
    std::string reason;
    if (value == nullptr) {
      reason = "missing key";
    } else if (!value->is_string()) {
      // A key that is present but null lands here, not in the missing case. The value 5 gives
      // "expected a string, got number".
      reason = std::string("expected a string, got ") + value->type_name();
    } else {
      values.push_back(value->get<std::string>());
      continue;
    }
    return std::unexpected("invalid args `" + std::string(argument.key) + "` for command `" +
                           std::string(request.name) + "`: " + reason);
  }
  // A second pass, so that an argument error anywhere in the list wins over a refused folder. The
  // first loop adds one value per argument or returns, which is why values[i] belongs to
  // request.arguments[i].
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (grants != nullptr && request.arguments[i].kind == ArgumentKind::kProjectFolder &&
        !grants->covers(values[i])) {
      return std::unexpected(std::string(messages::kFolderNotFound));
    }
  }
  return values;
}

CommandOutcome resolved(std::string json) {
  return {CommandOutcome::Kind::kResolved, std::move(json)};
}

CommandOutcome rejected(std::string text) {
  return {CommandOutcome::Kind::kRejected, std::move(text)};
}

// An operation without a result still has to answer with valid JSON, hence "null". An error's text
// is passed on unquoted, since a rejection is not JSON.
CommandOutcome finish(Status status) {
  return status ? resolved("null") : rejected(std::move(status.error()));
}

using Values = std::vector<std::string>;
using Handler = CommandOutcome (*)(const Values&, ServerStore&);
using contract::Command;

// The operation of each command of the contract, in the contract's order. It runs only once
// every argument was read and checked; `v` holds them in the contract's order.
struct Operation {
  // Read by the static_assert below the table; dispatch picks the handler by index alone.
  Command request;
  Handler handler;
};

// The handlers index `v` without a bounds check. That holds because read_arguments returns exactly
// one value per contract argument, so a change to the number or order of a command's arguments in
// the contract needs the same change in its handler here.
constexpr Operation kOperations[] = {
    {Command::kStartProjectServer,
     [](const Values& v, ServerStore& store) {
       auto response = start_project_server(v[0], store);
       if (!response) return rejected(std::move(response.error()));
       return resolved(server_response_to_json(*response));
     }},
    {Command::kStopProjectServer,
     [](const Values&, ServerStore& store) { return finish(stop_existing_server(store)); }},
    {Command::kListProjectFiles,
     [](const Values& v, ServerStore&) {
       auto files = list_project_files(v[0]);
       if (!files) return rejected(std::move(files.error()));
       return resolved(project_files_to_json(*files));
     }},
    {Command::kWriteProjectFile,
     [](const Values& v, ServerStore&) { return finish(write_project_file(v[0], v[1], v[2])); }},
    {Command::kRenameProjectFile,
     [](const Values& v, ServerStore&) { return finish(rename_project_file(v[0], v[1], v[2])); }},
    {Command::kDeleteProjectFile,
     [](const Values& v, ServerStore&) { return finish(delete_project_file(v[0], v[1])); }},
    {Command::kProjectFileExists,
     [](const Values& v, ServerStore&) {
       auto exists = project_file_exists(v[0], v[1]);
       if (!exists) return rejected(std::move(exists.error()));
       // The answer "no" is a resolved false; a rejection is kept for a check that failed.
       return resolved(*exists ? "true" : "false");
     }},
    {Command::kCreateProjectFolder,
     [](const Values& v, ServerStore&) {
       auto made = create_project_folder(v[0], v[1]);
       if (!made) return rejected(std::move(made.error()));
       return resolved(*made ? "true" : "false");
     }},
    {Command::kOpenProjectUrl,
     [](const Values& v, ServerStore& store) { return finish(open_project_url(v[0], store)); }},
};
// dispatch uses one index for both tables, so a missing or swapped row would run another command's
// operation. This check turns that into a build error.
static_assert(contract::one_row_per_request(kOperations, contract::kCommands),
              "every command of contract/bridge.json needs its operation here, in its order");

CommandOutcome dispatch(std::string_view name, const nlohmann::json& args, ServerStore& store,
                        const FolderGrants* grants) {
  for (std::size_t i = 0; i < std::size(contract::kCommands); ++i) {
    const contract::Request& command = contract::kCommands[i];
    if (command.name != name) continue;
    auto values = read_arguments(command, args, grants);
    if (!values) return rejected(std::move(values.error()));
    return kOperations[i].handler(*values, store);
  }
  // A separate kind with empty text, so the caller can tell an unknown name from a command that
  // ran and failed.
  return {CommandOutcome::Kind::kNotHandled, {}};
}

}  // namespace

CommandOutcome dispatch_command(std::string_view name, const nlohmann::json& args,
                                ServerStore& store) {
  // A null pointer switches off the folder comparison in read_arguments; the reading and type
  // checks stay the same.
  return dispatch(name, args, store, nullptr);
}

CommandOutcome dispatch_command(std::string_view name, const nlohmann::json& args,
                                ServerStore& store, const FolderGrants& grants) {
  return dispatch(name, args, store, &grants);
}

std::expected<std::vector<std::string>, std::string> granted_arguments(
    const contract::Request& request, const nlohmann::json& args, const FolderGrants& grants) {
  return read_arguments(request, args, &grants);
}

std::expected<ProjectFileTarget, std::string> granted_file(const contract::Request& request,
                                                           const nlohmann::json& args,
                                                           const FolderGrants& grants) {
  auto values = read_arguments(request, args, &grants);
  if (!values) return std::unexpected(std::move(values.error()));
  ProjectFileTarget target;
  // Values are sorted by their kind and not by key or position. If an entry had two arguments of
  // one kind, the later one would win.
  for (std::size_t i = 0; i < values->size(); ++i) {
    const ArgumentKind kind = request.arguments[i].kind;
    if (kind == ArgumentKind::kProjectFolder) target.folder = std::move((*values)[i]);
    if (kind == ArgumentKind::kProjectPath) target.file_path = std::move((*values)[i]);
  }
  // Only the verdict is used and the joined path is dropped, because the target carries the folder
  // and the relative path separately. The folder must also exist at this moment, or the error is
  // kFolderNotFound.
  if (auto path = safe_project_path(target.folder, target.file_path); !path) {
    return std::unexpected(std::move(path.error()));
  }
  return target;
}

std::string server_response_to_json(const ServerResponse& response) {
  // The ordered type keeps the order of insertion. A plain nlohmann::json would sort the keys and
  // put folderName first.
  nlohmann::ordered_json json;
  json["url"] = response.url;
  json["port"] = response.port;
  json["folderName"] = response.folder_name;
  // A folder name that is not UTF-8 must not throw out of the command.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tolami
