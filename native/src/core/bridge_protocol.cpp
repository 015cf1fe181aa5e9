#include "bridge_protocol.h"

#include <sys/random.h>

#include <cstdint>
#include <exception>
#include <expected>
#include <span>

#include "messages.h"
#include "new_project_folder.h"

namespace tolami {
namespace {

using Json = nlohmann::json;

std::string dump_json(const Json& value) {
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

// A handful of unused addresses of each kind is all the page ever has; older ones are dropped.
constexpr std::size_t kMaxTickets = 8;

// `bytes` as lower-case hex, two digits a byte, in order.
void append_hex(std::string& text, std::span<const unsigned char> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const unsigned char byte : bytes) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0xF]);
  }
}

// 128 random bits as hex: an address nobody can guess.
std::string random_ticket() {
  unsigned char bits[16];
  std::size_t got = 0;
  while (got < sizeof bits) {
    const ssize_t n = ::getrandom(bits + got, sizeof bits - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string text;
  append_hex(text, bits);
  return text;
}

// Every one-time address handed out so far is void (the folder it was for is no longer the
// open project's).
void void_tickets(BridgeHost& host) {
  host.bundle_tickets.clear();
  host.import_tickets.clear();
}

// Hands out a new address under `prefix` for `value` (kept in `tickets`) as the reply.
template <typename Value>
std::string hand_out_ticket(std::deque<std::pair<std::string, Value>>& tickets,
                            std::string_view prefix, Value value) {
  std::string ticket = random_ticket();
  std::string address = std::string(prefix) + ticket;
  tickets.emplace_back(std::move(ticket), std::move(value));
  if (tickets.size() > kMaxTickets) tickets.pop_front();
  return resolved_reply(dump_json(address));
}

// The value of an address under `prefix`, once: the ticket is used up.
template <typename Value>
std::optional<Value> take_ticket(std::deque<std::pair<std::string, Value>>& tickets,
                                 std::string_view prefix, std::string_view uri_path) {
  if (!uri_path.starts_with(prefix)) return std::nullopt;
  const std::string_view ticket = uri_path.substr(prefix.size());
  for (auto it = tickets.begin(); it != tickets.end(); ++it) {
    if (it->first == ticket) {
      Value value = std::move(it->second);
      tickets.erase(it);
      return value;
    }
  }
  return std::nullopt;
}

std::string answer_bundle_ticket(BridgeHost& host, const Json& args) {
  auto folder = granted_folder(kBundleTicketCommand, args, host.grants);
  if (!folder) return rejected_reply(folder.error());
  return hand_out_ticket(host.bundle_tickets, kBundlePathPrefix, std::move(*folder));
}

std::string answer_import_ticket(BridgeHost& host, const Json& args) {
  auto target = granted_file(kImportTicketCommand, args, host.grants);
  if (!target) return rejected_reply(target.error());
  return hand_out_ticket(host.import_tickets, kImportPathPrefix, std::move(*target));
}

// One request: the command name and its argument value ({} when the page sent none).
struct BridgeRequest {
  std::string command;
  Json args;
};

// The request, or the bridge's rejection text when the JSON is not an object with a string
// "command".
std::expected<BridgeRequest, std::string> parse_bridge_request(std::string_view json_text) {
  const Json request = Json::parse(json_text, nullptr, false);
  const auto command = request.is_object() ? request.find("command") : request.end();
  if (!request.is_object() || command == request.end() || !command->is_string()) {
    return std::unexpected("the bridge received a request without a command name");
  }
  return BridgeRequest{command->get<std::string>(), request.value("args", Json::object())};
}

// The dialog title the page asked for in args.options.title, or the default one.
std::string folder_dialog_title(const Json& args) {
  if (args.is_object()) {
    const auto options = args.find("options");
    if (options != args.end() && options->is_object()) {
      const auto title = options->find("title");
      if (title != options->end() && title->is_string()) return title->get<std::string>();
    }
  }
  return std::string(messages::kFolderDialogTitle);
}

// The new-project dialog's action: its title and the new folder's name, or the rejection of
// a name no folder may have.
BridgeAction new_project_dialog(const Json& args) {
  const auto name = args.is_object() ? args.find("name") : args.end();
  if (name == args.end() || !name->is_string() || !is_new_project_name(name->get<std::string>())) {
    return {rejected_reply(messages::kNewProjectNameRefused), {}, std::nullopt};
  }
  const auto title = args.find("title");
  std::string dialog_title = title != args.end() && title->is_string()
                                 ? title->get<std::string>()
                                 : std::string(messages::kFolderDialogTitle);
  return {std::nullopt, std::move(dialog_title), name->get<std::string>()};
}

}  // namespace

BridgeAction answer_bridge_message(BridgeHost& host, std::string_view json_text) {
  auto request = parse_bridge_request(json_text);
  if (!request) return {rejected_reply(request.error()), {}, std::nullopt};
  if (request->command == kOpenDialogCommand && host.folder_dialog) {
    return {std::nullopt, folder_dialog_title(request->args), std::nullopt};
  }
  if (request->command == kNewProjectCommand && host.folder_dialog) {
    return new_project_dialog(request->args);
  }
  if (request->command == kBundleTicketCommand) {
    return {answer_bundle_ticket(host, request->args), {}, std::nullopt};
  }
  if (request->command == kImportTicketCommand) {
    return {answer_import_ticket(host, request->args), {}, std::nullopt};
  }
  if (request->command == kPreviewOriginCommand) {
    if (!host.grants.open_project) {
      return {rejected_reply(messages::kFolderNotFound), {}, std::nullopt};
    }
    return {
        resolved_reply(dump_json(preview_origin_for(*host.grants.open_project))), {}, std::nullopt};
  }
  if (request->command == kCloseProjectCommand) {
    host.grants.open_project.reset();
    void_tickets(host);
    return {resolved_reply("null"), {}, std::nullopt};
  }
  CommandOutcome outcome;
  try {
    if (host.handler && host.store) {
      outcome = host.handler(request->command, request->args, *host.store, host.grants);
    }
  } catch (const std::exception& error) {
    outcome = {CommandOutcome::Kind::kRejected, error.what()};
  }
  return {reply_for(outcome, request->command), {}, std::nullopt};
}

std::string answer_folder_choice(BridgeHost& host, const std::optional<std::string>& chosen) {
  if (!chosen) return resolved_reply("null");
  if (host.grants.open_project != chosen) void_tickets(host);
  host.grants.open_project = *chosen;
  return resolved_reply(dump_json(*chosen));
}

std::string answer_new_project_choice(BridgeHost& host, const std::optional<std::string>& chosen,
                                      std::string_view name) {
  if (!chosen) return resolved_reply("null");
  auto made = make_new_project_folder(*chosen, name);
  if (!made) return rejected_reply(made.error());
  return answer_folder_choice(host, *made);
}

std::optional<std::string> take_bundle_ticket(BridgeHost& host, std::string_view uri_path) {
  return take_ticket(host.bundle_tickets, kBundlePathPrefix, uri_path);
}

std::optional<ProjectFileTarget> take_import_ticket(BridgeHost& host, std::string_view uri_path) {
  return take_ticket(host.import_tickets, kImportPathPrefix, uri_path);
}

std::string preview_origin_for(std::string_view folder) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : folder) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  unsigned char bytes[8];
  for (int i = 7; i >= 0; --i, hash >>= 8) bytes[i] = static_cast<unsigned char>(hash & 0xFF);
  std::string origin(kPreviewOriginPrefix);
  append_hex(origin, bytes);
  return origin;
}

std::string resolved_reply(std::string_view value_json) {
  std::string reply = "{\"ok\":true,\"value\":";
  reply += value_json;
  reply += '}';
  return reply;
}

std::string rejected_reply(std::string_view error) {
  return dump_json({{"ok", false}, {"error", std::string(error)}});
}

}  // namespace tolami
