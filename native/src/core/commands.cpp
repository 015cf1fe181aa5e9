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

// Reads every argument a request's row names, in the row's order: the first missing or
// non-string one is the bridge's argument error. With grants, a project folder argument that
// is not the granted folder is then refused, whatever its key is called.
std::expected<std::vector<std::string>, std::string> read_arguments(
    std::string_view command, std::span<const ArgumentSpec> specs, const Json& args,
    const FolderGrants* grants) {
  std::vector<std::string> values;
  values.reserve(specs.size());
  for (const ArgumentSpec& spec : specs) {
    const Json* value = nullptr;
    if (args.is_object()) {
      if (auto found = args.find(spec.key); found != args.end()) value = &*found;
    }
    std::string reason;
    if (value == nullptr) {
      reason = "missing key";
    } else if (!value->is_string()) {
      reason = std::string("expected a string, got ") + value->type_name();
    } else {
      values.push_back(value->get<std::string>());
      continue;
    }
    return std::unexpected("invalid args `" + std::string(spec.key) + "` for command `" +
                           std::string(command) + "`: " + reason);
  }
  for (std::size_t i = 0; i < specs.size(); ++i) {
    if (grants != nullptr && specs[i].kind == ArgumentKind::kProjectFolder &&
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

CommandOutcome finish(Status status) {
  return status ? resolved("null") : rejected(std::move(status.error()));
}

using Values = std::vector<std::string>;
using Handler = CommandOutcome (*)(const Values&, ServerStore&);

constexpr ArgumentSpec kFolder{"folderPath", ArgumentKind::kProjectFolder};
constexpr ArgumentSpec kFile{"filePath", ArgumentKind::kProjectPath};

// One row of the table: the command, its arguments in the order they are read, and the
// handler, which runs only once every argument was read and checked.
struct CommandRow {
  std::string_view name;
  std::span<const ArgumentSpec> arguments;
  Handler handler;
};

constexpr ArgumentSpec kFolderOnly[] = {kFolder};
constexpr ArgumentSpec kFolderAndFile[] = {kFolder, kFile};
constexpr ArgumentSpec kWriteArguments[] = {kFolder, kFile, {"content", ArgumentKind::kText}};
constexpr ArgumentSpec kRenameArguments[] = {kFolder,
                                             {"oldFilePath", ArgumentKind::kProjectPath},
                                             {"newFilePath", ArgumentKind::kProjectPath}};
constexpr ArgumentSpec kNewFolderArguments[] = {kFolder,
                                                {"newFolderPath", ArgumentKind::kProjectPath}};
constexpr ArgumentSpec kUrlOnly[] = {{"url", ArgumentKind::kUrl}};

const CommandRow kCommands[] = {
    {"start_project_server", kFolderOnly,
     [](const Values& v, ServerStore& store) {
       auto response = start_project_server(v[0], store);
       if (!response) return rejected(std::move(response.error()));
       return resolved(server_response_to_json(*response));
     }},
    {"stop_project_server",
     {},
     [](const Values&, ServerStore& store) { return finish(stop_existing_server(store)); }},
    {"list_project_files", kFolderOnly,
     [](const Values& v, ServerStore&) {
       auto files = list_project_files(v[0]);
       if (!files) return rejected(std::move(files.error()));
       return resolved(project_files_to_json(*files));
     }},
    {"write_project_file", kWriteArguments,
     [](const Values& v, ServerStore&) { return finish(write_project_file(v[0], v[1], v[2])); }},
    {"rename_project_file", kRenameArguments,
     [](const Values& v, ServerStore&) { return finish(rename_project_file(v[0], v[1], v[2])); }},
    {"delete_project_file", kFolderAndFile,
     [](const Values& v, ServerStore&) { return finish(delete_project_file(v[0], v[1])); }},
    {"project_file_exists", kFolderAndFile,
     [](const Values& v, ServerStore&) {
       auto exists = project_file_exists(v[0], v[1]);
       if (!exists) return rejected(std::move(exists.error()));
       return resolved(*exists ? "true" : "false");
     }},
    {"create_project_folder", kNewFolderArguments,
     [](const Values& v, ServerStore&) {
       auto made = create_project_folder(v[0], v[1]);
       if (!made) return rejected(std::move(made.error()));
       return resolved(*made ? "true" : "false");
     }},
    {"open_project_url", kUrlOnly,
     [](const Values& v, ServerStore& store) { return finish(open_project_url(v[0], store)); }},
};

CommandOutcome dispatch(std::string_view name, const nlohmann::json& args, ServerStore& store,
                        const FolderGrants* grants) {
  for (const CommandRow& row : kCommands) {
    if (row.name != name) continue;
    auto values = read_arguments(row.name, row.arguments, args, grants);
    if (!values) return rejected(std::move(values.error()));
    return row.handler(*values, store);
  }
  return {CommandOutcome::Kind::kNotHandled, {}};
}

}  // namespace

CommandOutcome dispatch_command(std::string_view name, const nlohmann::json& args,
                                ServerStore& store) {
  return dispatch(name, args, store, nullptr);
}

CommandOutcome dispatch_command(std::string_view name, const nlohmann::json& args,
                                ServerStore& store, const FolderGrants& grants) {
  return dispatch(name, args, store, &grants);
}

std::expected<std::string, std::string> granted_folder(std::string_view request,
                                                       const nlohmann::json& args,
                                                       const FolderGrants& grants) {
  auto values = read_arguments(request, kFolderOnly, args, &grants);
  if (!values) return std::unexpected(std::move(values.error()));
  return std::move((*values)[0]);
}

std::expected<ProjectFileTarget, std::string> granted_file(std::string_view request,
                                                           const nlohmann::json& args,
                                                           const FolderGrants& grants) {
  auto values = read_arguments(request, kFolderAndFile, args, &grants);
  if (!values) return std::unexpected(std::move(values.error()));
  ProjectFileTarget target{std::move((*values)[0]), std::move((*values)[1])};
  if (auto path = safe_project_path(target.folder, target.file_path); !path) {
    return std::unexpected(std::move(path.error()));
  }
  return target;
}

std::string server_response_to_json(const ServerResponse& response) {
  nlohmann::ordered_json json;
  json["url"] = response.url;
  json["port"] = response.port;
  json["folderName"] = response.folder_name;
  // A folder name that is not UTF-8 must not throw out of the command.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tolami
