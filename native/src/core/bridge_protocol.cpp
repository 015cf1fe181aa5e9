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

using contract::BridgeRequest;

constexpr const contract::Request& contract_entry(BridgeRequest request) {
  return contract::kBridgeRequests[static_cast<std::size_t>(request)];
}

// The value of the argument of `kind` in `request`'s contract entry, looked up in `args`
// (nullptr when it is absent): the bridge's own requests find their arguments by kind.
const Json* argument_of(BridgeRequest request, contract::ArgumentKind kind, const Json& args) {
  if (!args.is_object()) return nullptr;
  for (const contract::Argument& argument : contract_entry(request).arguments) {
    if (argument.kind != kind) continue;
    const auto found = args.find(argument.key);
    return found == args.end() ? nullptr : &*found;
  }
  return nullptr;
}

// One request: the command name and its argument value ({} when the page sent none).
struct IncomingRequest {
  std::string command;
  Json args;
};

// The request, or the bridge's rejection text when the JSON is not an object with a string
// "command".
std::expected<IncomingRequest, std::string> parse_bridge_request(std::string_view json_text) {
  const Json request = Json::parse(json_text, nullptr, false);
  const auto command = request.is_object() ? request.find("command") : request.end();
  if (!request.is_object() || command == request.end() || !command->is_string()) {
    return std::unexpected("the bridge received a request without a command name");
  }
  return IncomingRequest{command->get<std::string>(), request.value("args", Json::object())};
}

// The dialog title the page asked for in its options' "title", or the host's own.
std::string folder_dialog_title(const Json& args) {
  const Json* options =
      argument_of(BridgeRequest::kDialogOpen, contract::ArgumentKind::kDialogOptions, args);
  if (options != nullptr && options->is_object()) {
    const auto title = options->find("title");
    if (title != options->end() && title->is_string()) return title->get<std::string>();
  }
  return std::string(messages::kFolderDialogTitle);
}

// One bridge request's answer. `host` and the request's arguments are all it may use.
using RequestHandler = BridgeAction (*)(BridgeHost& host, const Json& args);

BridgeAction reply(std::string text) { return {std::move(text), {}, std::nullopt}; }

BridgeAction not_handled(std::string_view name) {
  return reply(reply_for({CommandOutcome::Kind::kNotHandled, {}}, name));
}

// The folder dialog: shown by the shell, which then sends answer_folder_choice().
BridgeAction answer_open_dialog(BridgeHost& host, const Json& args) {
  if (!host.folder_dialog) return not_handled(contract_entry(BridgeRequest::kDialogOpen).name);
  return {std::nullopt, folder_dialog_title(args), std::nullopt};
}

// The new-project dialog's action: its title and the new folder's name, or the rejection of
// a name no folder may have.
BridgeAction answer_new_project_dialog(BridgeHost& host, const Json& args) {
  constexpr BridgeRequest kRequest = BridgeRequest::kDialogNewProject;
  if (!host.folder_dialog) return not_handled(contract_entry(kRequest).name);
  const Json* name = argument_of(kRequest, contract::ArgumentKind::kNewFolderName, args);
  if (name == nullptr || !name->is_string() || !is_new_project_name(name->get<std::string>())) {
    return reply(rejected_reply(messages::kNewProjectNameRefused));
  }
  const Json* title = argument_of(kRequest, contract::ArgumentKind::kDialogTitle, args);
  std::string dialog_title = title != nullptr && title->is_string()
                                 ? title->get<std::string>()
                                 : std::string(messages::kFolderDialogTitle);
  return {std::nullopt, std::move(dialog_title), name->get<std::string>()};
}

BridgeAction answer_bundle_ticket(BridgeHost& host, const Json& args) {
  auto values = granted_arguments(contract_entry(BridgeRequest::kBundleTicket), args, host.grants);
  if (!values) return reply(rejected_reply(values.error()));
  return reply(hand_out_ticket(host.bundle_tickets, contract::kBundleTicketAddressPrefix,
                               std::move(values->front())));
}

BridgeAction answer_import_ticket(BridgeHost& host, const Json& args) {
  auto target = granted_file(contract_entry(BridgeRequest::kImportTicket), args, host.grants);
  if (!target) return reply(rejected_reply(target.error()));
  return reply(hand_out_ticket(host.import_tickets, contract::kImportTicketAddressPrefix,
                               std::move(*target)));
}

BridgeAction answer_close_project(BridgeHost& host, const Json&) {
  host.grants.open_project.reset();
  void_tickets(host);
  return reply(resolved_reply("null"));
}

BridgeAction answer_preview_origin(BridgeHost& host, const Json&) {
  if (!host.grants.open_project) return reply(rejected_reply(messages::kFolderNotFound));
  return reply(resolved_reply(dump_json(preview_origin_for(*host.grants.open_project))));
}

// The answer of each of the bridge's own requests, in the contract's order.
struct RequestRow {
  BridgeRequest request;
  RequestHandler handler;
};

constexpr RequestRow kRequestRows[] = {
    {BridgeRequest::kDialogOpen, answer_open_dialog},
    {BridgeRequest::kDialogNewProject, answer_new_project_dialog},
    {BridgeRequest::kBundleTicket, answer_bundle_ticket},
    {BridgeRequest::kImportTicket, answer_import_ticket},
    {BridgeRequest::kProjectClose, answer_close_project},
    {BridgeRequest::kPreviewOrigin, answer_preview_origin},
};
static_assert(contract::one_row_per_request(kRequestRows, contract::kBridgeRequests),
              "every bridge request of contract/bridge.json needs its answer here, in its order");

}  // namespace

BridgeAction answer_bridge_message(BridgeHost& host, std::string_view json_text) {
  auto request = parse_bridge_request(json_text);
  if (!request) return reply(rejected_reply(request.error()));
  for (std::size_t i = 0; i < std::size(contract::kBridgeRequests); ++i) {
    if (contract::kBridgeRequests[i].name == request->command) {
      return kRequestRows[i].handler(host, request->args);
    }
  }
  CommandOutcome outcome;
  try {
    if (host.handler && host.store) {
      outcome = host.handler(request->command, request->args, *host.store, host.grants);
    }
  } catch (const std::exception& error) {
    outcome = {CommandOutcome::Kind::kRejected, error.what()};
  }
  return reply(reply_for(outcome, request->command));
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
  return take_ticket(host.bundle_tickets, contract::kBundleTicketAddressPrefix, uri_path);
}

std::optional<ProjectFileTarget> take_import_ticket(BridgeHost& host, std::string_view uri_path) {
  return take_ticket(host.import_tickets, contract::kImportTicketAddressPrefix, uri_path);
}

std::string preview_origin_for(std::string_view folder) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : folder) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  unsigned char bytes[8];
  for (int i = 7; i >= 0; --i, hash >>= 8) bytes[i] = static_cast<unsigned char>(hash & 0xFF);
  std::string origin(contract::kPreviewOriginPrefix);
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
