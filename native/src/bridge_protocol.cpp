/*
 * Turns one JSON request from the page into either a finished JSON reply or an order to show the
 * folder dialog. answer_bridge_message handles the dialog command itself and passes other names to
 * the host's handler with the store and grants. The dialog's result comes back through
 * answer_folder_choice, which adds the folder to the grants that later handler calls receive.
 */
#include "bridge_protocol.h"

#include <exception>

#include "messages.h"

namespace tolami {
namespace {

using Json = nlohmann::json;

std::string dump_json(const Json& value) {
  // Replacing invalid UTF-8 keeps dump from throwing; callers run this outside any try block.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string reply_for(const CommandOutcome& outcome, std::string_view command) {
  switch (outcome.kind) {
    case CommandOutcome::Kind::kResolved:
      return resolved_reply(outcome.text);
    case CommandOutcome::Kind::kRejected:
      return rejected_reply(outcome.text);
    case CommandOutcome::Kind::kNotHandled:
      break;
  }
  return rejected_reply("unknown command: " + std::string(command));
}

}  // namespace

std::expected<BridgeRequest, std::string> parse_bridge_request(std::string_view json_text) {
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // meets the same rejection as an array.
  const Json request = Json::parse(json_text, nullptr, false);
  const auto command = request.is_object() ? request.find("command") : request.end();
  if (!request.is_object() || command == request.end() || !command->is_string()) {
    return std::unexpected("the bridge received a request without a command name");
  }
  return BridgeRequest{command->get<std::string>(), request.value("args", Json::object())};
}

BridgeAction answer_bridge_message(BridgeHost& host, std::string_view json_text) {
  auto request = parse_bridge_request(json_text);
  if (!request) return {rejected_reply(request.error()), {}};
  if (request->command == kOpenDialogCommand && host.folder_dialog) {
    return {std::nullopt, folder_dialog_title(request->args)};
  }
  // Stays kNotHandled when no handler or store is set, so the reply is the "unknown command"
  // rejection.
  CommandOutcome outcome;
  try {
    if (host.handler && host.store) {
      outcome = host.handler(request->command, request->args, *host.store, host.grants);
    }
  } catch (const std::exception& error) {
    outcome = {CommandOutcome::Kind::kRejected, error.what()};
  }
  return {reply_for(outcome, request->command), {}};
}

std::string answer_folder_choice(BridgeHost& host, const std::optional<std::string>& chosen) {
  if (!chosen) return resolved_reply("null");
  host.grants.folders.insert(*chosen);
  return resolved_reply(dump_json(*chosen));
}

std::string folder_dialog_title(const Json& args) {
  // The request's "args" may be any JSON type, for instance 5, so each level is checked before its
  // lookup.
  if (args.is_object()) {
    const auto options = args.find("options");
    if (options != args.end() && options->is_object()) {
      const auto title = options->find("title");
      if (title != options->end() && title->is_string()) return title->get<std::string>();
    }
  }
  return std::string(messages::kFolderDialogTitle);
}

std::string resolved_reply(std::string_view value_json) {
  std::string reply = "{\"ok\":true,\"value\":";
  // Spliced in unparsed, so it must already be valid JSON: null gives {"ok":true,"value":null}.
  reply += value_json;
  reply += '}';
  return reply;
}

std::string rejected_reply(std::string_view error) {
  return dump_json({{"ok", false}, {"error", std::string(error)}});
}

}  // namespace tolami
