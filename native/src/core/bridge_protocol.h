// The window bridge's protocol, free of any toolkit. The page posts {command, args} as JSON
// text; every answer is JSON text, {"ok":true,"value":<result>} or an object with "ok" false
// and "error", which the page's bridge client turns into a resolved or rejected promise.
// The shell only carries the texts and shows the folder dialog when told to.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "commands.h"

namespace tolami {

// The bridge's own requests (the folder dialog, the new-project dialog, the one-time addresses,
// leaving the project, the preview origin), their arguments and what each answers are the
// contract's (contract/bridge.json: bridgeRequests); the answers are made here.

// The user message that carries one bridge request (its JSON text, a string) from the app
// page's web process to the window, answered with the reply's JSON text (a string).
inline constexpr std::string_view kBridgeRequestMessage = "bridge:request";

// The web extension's question to the window: the folder behind a bundle address (a string);
// answered with the folder (a byte string) or the refusal text (a string).
inline constexpr std::string_view kBundleFolderMessage = "bundle:folder";

// `grants` holds the folder of the open project, chosen in the folder dialog.
using CommandHandler =
    std::function<CommandOutcome(std::string_view name, const nlohmann::json& args,
                                 ServerStore& store, const FolderGrants& grants)>;

// What the window has registered for the bridge, and the folders its dialog has answered.
struct BridgeHost {
  bool folder_dialog = false;
  CommandHandler handler;
  ServerStore* store = nullptr;
  // The only folder the folder commands may touch.
  FolderGrants grants;
  // Bundle addresses handed out and not used yet: the secret part of the path and the
  // folder, oldest first.
  std::deque<std::pair<std::string, std::string>> bundle_tickets;
  // Import addresses handed out and not used yet, the same way.
  std::deque<std::pair<std::string, ProjectFileTarget>> import_tickets;
};

// What the shell does with one message: send `reply`, or (without one) show the folder
// dialog titled `dialog_title` and send answer_folder_choice() once it closes; with a
// `new_project_name`, answer_new_project_choice() instead.
struct BridgeAction {
  std::optional<std::string> reply;
  std::string dialog_title;
  std::optional<std::string> new_project_name;
};

// Parses and dispatches one message. The bridge's own requests are answered here (the two
// dialogs only where `host.folder_dialog` is set); every other name runs through
// `host.handler` with the host's store and grants; a name nobody handles, or a handler that
// throws, becomes a rejection.
BridgeAction answer_bridge_message(BridgeHost& host, std::string_view json_text);

// Grants the chosen folder in place of any earlier one (nullopt when the pupil cancelled:
// nothing changes) and returns the reply: the path as a JSON string, or null.
std::string answer_folder_choice(BridgeHost& host, const std::optional<std::string>& chosen);

// For the new-project dialog: makes the new folder `name` inside the chosen one and grants
// it as answer_folder_choice() grants a chosen folder; the reply is its path, null when the
// pupil cancelled (nothing changes), or the Korean failure as a rejection.
std::string answer_new_project_choice(BridgeHost& host, const std::optional<std::string>& chosen,
                                      std::string_view name);

// The folder a bundle address was handed out for, once: the ticket is used up. nullopt for
// any path that is not an unused address (a guessed one, a used one, a foreign one).
std::optional<std::string> take_bundle_ticket(BridgeHost& host, std::string_view uri_path);

// The file an import address was handed out for, once, as take_bundle_ticket.
std::optional<ProjectFileTarget> take_import_ticket(BridgeHost& host, std::string_view uri_path);

// The origin under which the preview of `folder` runs: contract::kPreviewOriginPrefix and 16 hex
// digits of a 64-bit FNV-1a hash of the folder's path. The same project always gets the same
// origin, so its pupil's own local storage stays from one opening to the next; the host answers
// only the open project's origin, so a preview window of another project reads nothing of this one.
std::string preview_origin_for(std::string_view folder);

// The two reply envelopes. `value_json` is already JSON text; `error` is plain text (bytes
// that are not UTF-8 become U+FFFD).
std::string resolved_reply(std::string_view value_json);
std::string rejected_reply(std::string_view error);

}  // namespace tolami
