/*
 * Turns a command name and its JSON arguments into one call of a project operation and packs the
 * result or error text as a CommandOutcome. Both dispatch_command overloads go through dispatch,
 * which finds the handler in kCommands and hands it a fresh Arguments. A handler that takes
 * arguments reads them first, then asks refusal(), and calls the operation last, so a missing
 * argument or an ungranted folder stops it before anything is touched. granted_folder and
 * granted_file put requests outside the table through the same reading and checking.
 */
#include "commands.h"

#include <optional>
#include <utility>

#include "browser_opener.h"
#include "messages.h"
#include "path_rules.h"
#include "project_files.h"
#include "project_json.h"

namespace tolami {
namespace {

using Json = nlohmann::json;

// The arguments read so far, or the bridge's argument error for the first bad one.
class Arguments {
 public:
  // Keeps a view, a reference and a pointer, not copies, so the command name, the JSON and the
  // grants must outlive this object. A null `grants` turns the folder check off.
  Arguments(std::string_view command, const Json& args, const FolderGrants* grants)
      : command_(command), args_(args), grants_(grants) {}

  // The string under `key`; after the first failure every later read is skipped.
  std::string text(const char* key) {
    // Skipping later reads keeps the first error from being overwritten. The empty string returned
    // here is no sign of failure; callers must ask refusal() before using what they read.
    if (error_) return {};
    const Json* value = nullptr;
    // Arguments that are not an object, such as null or an array, leave `value` null and are
    // reported as a missing key.
    if (args_.is_object()) {
      if (auto found = args_.find(key); found != args_.end()) value = &*found;
    }
    if (value == nullptr) {
      fail(key, "missing key");
    } else if (!value->is_string()) {
      fail(key, std::string("expected a string, got ") + value->type_name());
    } else {
      std::string text = value->get<std::string>();
      // Remembered for the grant check in refusal(). A folder read under another key would escape
      // that check.
      if (std::string_view(key) == "folderPath") folder_ = text;
      return text;
    }
    return {};
  }

  // Why the operation must not run: the first bad argument, or else a folderPath that is
  // not among the grants (without grants every folder may be touched).
  std::optional<std::string> refusal() const {
    // A bad argument wins over an ungranted folder. The folder is compared as an exact string, so
    // with "/home/a/site" granted, "/home/a/site/" is refused.
    if (error_) return error_;
    if (grants_ != nullptr && folder_ && !grants_->folders.contains(*folder_)) {
      return std::string(messages::kFolderNotFound);
    }
    return std::nullopt;
  }

 private:
  void fail(const char* key, const std::string& reason) {
    // For a missing url this gives: invalid args `url` for command `open_project_url`: missing
    // key.
    error_ = "invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
             "`: " + reason;
  }

  std::string_view command_;
  const Json& args_;
  const FolderGrants* grants_;
  // Stays empty until folderPath has been read as a string, so a command without a folder, such as
  // open_project_url, passes the grant check.
  std::optional<std::string> folder_;
  std::optional<std::string> error_;
};

CommandOutcome resolved(std::string json) {
  return {CommandOutcome::Kind::kResolved, std::move(json)};
}

CommandOutcome rejected(std::string text) {
  return {CommandOutcome::Kind::kRejected, std::move(text)};
}

// For operations without a result: success becomes the JSON text null, failure carries the
// operation's message.
CommandOutcome finish(Status status) {
  return status ? resolved("null") : rejected(std::move(status.error()));
}

using Handler = CommandOutcome (*)(Arguments&, ServerStore&);

// Each handler reads its arguments in the table's order and returns early on the first bad
// one, before the operation runs.
constexpr std::pair<std::string_view, Handler> kCommands[] = {
    {"start_project_server",
     [](Arguments& args, ServerStore& store) {
       std::string folder_path = args.text("folderPath");
       if (auto refusal = args.refusal()) return rejected(std::move(*refusal));
       auto response = start_project_server(folder_path, store);
       if (!response) return rejected(std::move(response.error()));
       return resolved(server_response_to_json(*response));
     }},
    {"stop_project_server",
     [](Arguments&, ServerStore& store) { return finish(stop_existing_server(store)); }},
    {"list_project_files",
     [](Arguments& args, ServerStore&) {
       std::string folder_path = args.text("folderPath");
       if (auto refusal = args.refusal()) return rejected(std::move(*refusal));
       auto files = list_project_files(folder_path);
       if (!files) return rejected(std::move(files.error()));
       return resolved(project_files_to_json(*files));
     }},
    {"write_project_file",
     [](Arguments& args, ServerStore&) {
       // The order of the reads decides which error is reported: with empty arguments the message
       // names folderPath, not filePath or content.
       std::string folder_path = args.text("folderPath");
       std::string file_path = args.text("filePath");
       std::string content = args.text("content");
       if (auto refusal = args.refusal()) return rejected(std::move(*refusal));
       return finish(write_project_file(folder_path, file_path, content));
     }},
    {"rename_project_file",
     [](Arguments& args, ServerStore&) {
       std::string folder_path = args.text("folderPath");
       std::string old_file_path = args.text("oldFilePath");
       std::string new_file_path = args.text("newFilePath");
       if (auto refusal = args.refusal()) return rejected(std::move(*refusal));
       return finish(rename_project_file(folder_path, old_file_path, new_file_path));
     }},
    {"delete_project_file",
     [](Arguments& args, ServerStore&) {
       std::string folder_path = args.text("folderPath");
       std::string file_path = args.text("filePath");
       if (auto refusal = args.refusal()) return rejected(std::move(*refusal));
       return finish(delete_project_file(folder_path, file_path));
     }},
    {"project_file_exists",
     [](Arguments& args, ServerStore&) {
       std::string folder_path = args.text("folderPath");
       std::string file_path = args.text("filePath");
       if (auto refusal = args.refusal()) return rejected(std::move(*refusal));
       auto exists = project_file_exists(folder_path, file_path);
       // An error from the check rejects the command, whereas a file that is not there is an
       // ordinary result and resolves to false.
       if (!exists) return rejected(std::move(exists.error()));
       return resolved(*exists ? "true" : "false");
     }},
    {"open_project_url",
     [](Arguments& args, ServerStore&) {
       std::string url = args.text("url");
       if (auto refusal = args.refusal()) return rejected(std::move(*refusal));
       return finish(open_project_url(url));
     }},
};

// Compares the name with each table entry in turn. The arguments are not looked at until a name
// matches, so an unknown name yields kNotHandled even when they are malformed, and the caller can
// tell that apart from a rejection.
CommandOutcome dispatch(std::string_view name, const nlohmann::json& args, ServerStore& store,
                        const FolderGrants* grants) {
  for (const auto& [command, handler] : kCommands) {
    if (command == name) {
      Arguments arguments(command, args, grants);
      return handler(arguments, store);
    }
  }
  return {CommandOutcome::Kind::kNotHandled, {}};
}

}  // namespace

CommandOutcome dispatch_command(std::string_view name, const nlohmann::json& args,
                                ServerStore& store) {
  // No grants: the folder is not checked here, so this overload suits only callers that may name
  // any folder.
  return dispatch(name, args, store, nullptr);
}

CommandOutcome dispatch_command(std::string_view name, const nlohmann::json& args,
                                ServerStore& store, const FolderGrants& grants) {
  return dispatch(name, args, store, &grants);
}

std::expected<std::string, std::string> granted_folder(std::string_view request,
                                                       const nlohmann::json& args,
                                                       const FolderGrants& grants) {
  // `request` is not looked up in kCommands; it only supplies the command name in the error text.
  Arguments arguments(request, args, &grants);
  std::string folder_path = arguments.text("folderPath");
  if (auto refusal = arguments.refusal()) return std::unexpected(std::move(*refusal));
  return folder_path;
}

std::expected<ProjectFileTarget, std::string> granted_file(std::string_view request,
                                                           const nlohmann::json& args,
                                                           const FolderGrants& grants) {
  Arguments arguments(request, args, &grants);
  // Braced initialisation evaluates from left to right, so folderPath is read, and reported,
  // before filePath. A call with parentheses would not promise that order.
  ProjectFileTarget target{arguments.text("folderPath"), arguments.text("filePath")};
  if (auto refusal = arguments.refusal()) return std::unexpected(std::move(*refusal));
  // Only the verdict is used. The target returned keeps the relative path as the page gave it, not
  // the path computed here.
  if (auto path = safe_project_path(target.folder, target.file_path); !path) {
    return std::unexpected(std::move(path.error()));
  }
  return target;
}

std::string server_response_to_json(const ServerResponse& response) {
  // ordered_json keeps the order of insertion; plain json would sort the keys as folderName, port,
  // url.
  nlohmann::ordered_json json;
  json["url"] = response.url;
  json["port"] = response.port;
  json["folderName"] = response.folder_name;
  // A folder name that is not UTF-8 must not throw out of the command.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tolami
