/*
 * Drives the host side of the page bridge without a window: a request's JSON text goes in through
 * answer_bridge_message, and the reply text or the call for a dialog that comes out is compared.
 * The tests play the shell's part by calling answer_folder_choice or answer_new_project_choice
 * with the folder a user would have picked. Those answers set host.grants.open_project, which
 * later requests are checked against, so the order of choices and requests inside a test matters.
 * Tickets are handed out by a request and redeemed with take_bundle_ticket or take_import_ticket
 * on the same host. No host is shared between tests, so grants and tickets never carry over.
 */
#include "bridge_protocol.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge_contract.h"
#include "messages.h"
#include "temp_folder.h"

namespace tolami {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The host as main() wires it: the real dispatcher behind the bridge.
BridgeHost dispatching_host(ServerStore& store) {
  BridgeHost host;
  host.folder_dialog = true;
  // The host keeps only a pointer, so the store must outlive it; the tests declare the store first
  // for that reason.
  host.store = &store;
  // Hands the host's grants through to the dispatcher. Without that fourth argument
  // dispatch_command does not hold folders to a grant, as run() in commands_test.cpp relies on.
  host.handler = [](std::string_view name, const Json& args, ServerStore& s,
                    const FolderGrants& grants) { return dispatch_command(name, args, s, grants); };
  return host;
}

// The reply text, or "dialog: <title>" when the shell is told to show the folder dialog.
std::string answer(BridgeHost& host, std::string_view request) {
  // An action without a reply is a call for a dialog. Replies are JSON objects and start with a
  // brace, so the "dialog: " text cannot be mistaken for one. The new project's name is not part
  // of the result; a test that needs it reads the BridgeAction itself.
  const BridgeAction action = answer_bridge_message(host, request);
  return action.reply ? *action.reply : "dialog: " + action.dialog_title;
}

// The contract's requests whose arguments are all text (the commands, the one-time address
// requests, leaving the project, the preview origin): everything but the two dialogs.
std::vector<contract::Request> text_requests() {
  std::vector<contract::Request> requests(std::begin(contract::kCommands),
                                          std::end(contract::kCommands));
  for (const contract::Request& request : contract::kBridgeRequests) {
    // all_of is true for an empty list, so requests without arguments are kept as well. The kinds
    // are listed one by one: a request using a kind that is not named here drops out of the
    // contract test without a failure, so a new text kind has to be added to this list.
    const bool text = std::ranges::all_of(request.arguments, [](const contract::Argument& a) {
      return a.kind == contract::ArgumentKind::kProjectFolder ||
             a.kind == contract::ArgumentKind::kProjectPath ||
             a.kind == contract::ArgumentKind::kText || a.kind == contract::ArgumentKind::kUrl;
    });
    if (text) requests.push_back(request);
  }
  return requests;
}

// Every file below `folder` with its content.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Keys are relative to the folder, and folders get a marker instead of content, so an empty
    // folder that appears or vanishes shows up in a comparison just as a changed file does.
    files[entry.path().lexically_relative(folder).string()] =
        entry.is_regular_file() ? read_text(entry.path()) : "<folder>";
  }
  return files;
}

// For every request of the contract, whatever it is called and whatever its keys: each argument
// is read in the contract's order (the first missing or non-text one is named), and every
// argument of the kind kProjectFolder must be the granted folder. A request added to the contract
// is held to both here without a line of this test changing.
TEST(BridgeProtocol, EveryRequestOfTheContractReadsItsArgumentsAndChecksItsFoldersByKind) {
  TempFolder temp("tolami-contract");
  const fs::path root = temp.path();
  fs::create_directories(root / "granted");
  fs::create_directories(root / "other" / "css");
  // The folder that is not granted really exists and holds the very index.html the requests name,
  // so a refusal has to come from the grant and not from something missing on disk.
  std::ofstream(root / "other" / "index.html") << "keep";
  std::ofstream(root / "other" / "css" / "style.css") << "p {}";
  const auto before = snapshot(root / "other");
  ServerStore store;
  BridgeHost host = dispatching_host(store);
  // Sets the grant directly, without a dialog answer, so this test depends on the check of the
  // grant alone.
  host.grants.open_project = (root / "granted").string();

  // Picks a valid value for each kind, so that a request fails only for the one thing the loop
  // spoils. Folder arguments get the folder that is not granted. "index.html" serves both as a
  // path and as plain text.
  const auto value_of = [&](contract::ArgumentKind kind) -> Json {
    switch (kind) {
      case contract::ArgumentKind::kProjectFolder:
        return (root / "other").string();
      case contract::ArgumentKind::kUrl:
        return "http://localhost:1/index.html";
      default:
        return "index.html";
    }
  };
  const auto request_text = [](std::string_view name, const Json& args) {
    return Json{{"command", name}, {"args", args}}.dump();
  };
  // The full request is sent only when it names a folder, so a request with just a URL never
  // reaches the point of opening it, and commands without a folder are not run here.
  for (const contract::Request& request : text_requests()) {
    const std::string name(request.name);
    Json all = Json::object();
    for (const contract::Argument& argument : request.arguments) {
      all[std::string(argument.key)] = value_of(argument.kind);
    }
    bool names_a_folder = false;
    for (const contract::Argument& argument : request.arguments) {
      const std::string key(argument.key);
      const std::string invalid = "invalid args `" + key + "` for command `" + name + "`: ";
      // Only one key is taken out, so it is also the first bad one in the contract's order. The
      // folder in the request is not granted, yet the missing key has to be the error: for
      // write_project_file without `content` the reply names `content`, not the folder. Arguments
      // are therefore read completely before any folder is checked.
      Json without = all;
      without.erase(key);
      EXPECT_EQ(answer(host, request_text(name, without)), rejected_reply(invalid + "missing key"))
          << name;
      // The key is present this time but holds the number 7, which must be reported by its JSON
      // type and not turned into the text "7".
      Json number = all;
      number[key] = 7;
      EXPECT_EQ(answer(host, request_text(name, number)),
                rejected_reply(invalid + "expected a string, got number"))
          << name;
      names_a_folder |= argument.kind == contract::ArgumentKind::kProjectFolder;
    }
    if (names_a_folder) {
      EXPECT_EQ(answer(host, request_text(name, all)), rejected_reply(messages::kFolderNotFound))
          << name << " reached a folder that was not granted";
    }
  }
  // Compared once after all requests, so a failure tells that something was changed but not by
  // which request; the replies checked above narrow it down.
  EXPECT_EQ(snapshot(root / "other"), before) << "a request changed the folder not granted";
}

TEST(BridgeProtocol, RequestsWithoutACommandNameAreRejected) {
  ServerStore store;
  BridgeHost host = dispatching_host(store);
  // nlohmann::json keeps object keys sorted, so "error" stands before "ok" in the expected text,
  // and "ok" before "value" in the others.
  const std::string rejection =
      R"({"error":"the bridge received a request without a command name","ok":false})";
  // Covers text that is no JSON, JSON that is no object, and objects whose `command` is absent,
  // not a string or spelled with a capital. All must give the same rejection instead of an
  // exception from the parser.
  for (const char* request :
       {"", "{", "null", "[]", "\"stop_project_server\"", "{}", R"({"command":1})",
        R"({"command":null})", R"({"Command":"stop_project_server"})", R"({"args":{}})"}) {
    EXPECT_EQ(answer(host, request), rejection) << request;
  }
}

TEST(BridgeProtocol, RepliesCarryTheOutcomeInTheirEnvelope) {
  ServerStore store;
  BridgeHost host = dispatching_host(store);
  // Left-out arguments count as an empty object, and null has no keys either, so both end in
  // "missing key". An empty command name is still a string: it goes on to the unknown command
  // reply and not to the one for a request without a name. The quote in a"b shows that a name is
  // escaped when it is put into the error.
  const struct {
    const char* request;
    std::string reply;
  } cases[] = {
      {R"({"command":"stop_project_server","args":{}})", R"({"ok":true,"value":null})"},
      {R"({"command":"stop_project_server"})", R"({"ok":true,"value":null})"},  // args default
      {R"({"command":"list_project_files"})",
       R"({"error":"invalid args `folderPath` for command `list_project_files`: missing key","ok":false})"},
      {R"({"command":"list_project_files","args":null})",
       R"({"error":"invalid args `folderPath` for command `list_project_files`: missing key","ok":false})"},
      {R"({"command":"list_project_files","args":{"folderPath":"/nowhere/at/all"}})",
       R"({"error":"프로젝트 폴더를 찾을 수 없습니다.","ok":false})"},
      {R"({"command":"List_project_files","args":{}})",
       R"({"error":"unknown command: List_project_files","ok":false})"},
      {R"({"command":"","args":{}})", R"({"error":"unknown command: ","ok":false})"},
      {R"({"command":"a\"b"})", R"({"error":"unknown command: a\"b","ok":false})"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(host, c.request), c.reply) << c.request;
}

TEST(BridgeProtocol, EnvelopesAreJsonText) {
  // The value is JSON text already and goes into the envelope as it is. Parsing it and dumping it
  // again would sort the keys and put "bytes" before "path".
  EXPECT_EQ(resolved_reply(R"([{"path":"a.html","bytes":[]}])"),
            R"({"ok":true,"value":[{"path":"a.html","bytes":[]}]})");
  // A rejection takes plain text, unlike resolved_reply: the newline and the quotes are escaped
  // here, while the Hangul stays as UTF-8.
  EXPECT_EQ(rejected_reply("줄\n\"따옴표\""), R"({"error":"줄\n\"따옴표\"","ok":false})");
  // The byte FF is never valid in UTF-8, and a strict dump in nlohmann::json throws on it. It has
  // to become U+FFFD, the bytes EF BF BD, so that an error with a broken file name still reaches
  // the page.
  EXPECT_EQ(rejected_reply("a\xff"), "{\"error\":\"a\xEF\xBF\xBD\",\"ok\":false}");
}

TEST(BridgeProtocol, FolderDialogOnlyWhenTheWindowOffersIt) {
  ServerStore store;
  BridgeHost host = dispatching_host(store);
  // Only a string at args.options.title is used. A wrong type at any level, be it the title, the
  // options or the arguments, falls back to the default title and does not reject the request.
  const struct {
    const char* request;
    const char* title;
  } cases[] = {
      {R"({"command":"dialog:open"})", "폴더 선택"},
      {R"({"command":"dialog:open","args":{"options":{"title":"프로젝트 폴더 고르기"}}})",
       "프로젝트 폴더 고르기"},
      {R"({"command":"dialog:open","args":{"options":{"title":7}}})", "폴더 선택"},
      {R"({"command":"dialog:open","args":{"options":"x"}})", "폴더 선택"},
      {R"({"command":"dialog:open","args":{"title":"top level is not read"}})", "폴더 선택"},
      {R"({"command":"dialog:open","args":[1]})", "폴더 선택"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(host, c.request), std::string("dialog: ") + c.title) << c.request;
  }
  // The same host without the dialog treats the request like a name it has never heard of, so the
  // flag is read for each request.
  host.folder_dialog = false;
  EXPECT_EQ(answer(host, R"({"command":"dialog:open"})"),
            R"({"error":"unknown command: dialog:open","ok":false})");
}

TEST(BridgeProtocol, WithoutHandlerOrStoreEveryCommandIsUnknown) {
  ServerStore store;
  // stop_project_server would resolve on a complete host, so the rejection comes from the one part
  // taken away. The handler takes the store by reference, which is why a null store has to be
  // caught before the call.
  BridgeHost no_store = dispatching_host(store);
  no_store.store = nullptr;
  BridgeHost no_handler = dispatching_host(store);
  no_handler.handler = nullptr;
  for (BridgeHost* host : {&no_store, &no_handler}) {
    EXPECT_EQ(answer(*host, R"({"command":"stop_project_server"})"),
              R"({"error":"unknown command: stop_project_server","ok":false})");
  }
}

TEST(BridgeProtocol, HandlerExceptionsBecomeRejections) {
  ServerStore store;
  BridgeHost host = dispatching_host(store);
  // The return type is spelled out because a lambda that only throws would be deduced as returning
  // void and would not fit the handler's type.
  host.handler = [](std::string_view, const Json&, ServerStore&,
                    const FolderGrants&) -> CommandOutcome {
    throw std::runtime_error("disk on fire");
  };
  // The exception's what() text becomes the error as it stands, and nothing is thrown out of
  // answer_bridge_message.
  EXPECT_EQ(answer(host, R"({"command":"list_project_files"})"),
            R"({"error":"disk on fire","ok":false})");
}

// Gives each test two sibling folders whose index.html holds the folder's own name, so a listing
// shows which of them was read.
class BridgeGrants : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolami-bridge-XXXXXX").string();
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and
    // afterwards it holds the path of the folder made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* name : {"chosen", "other"}) {
      fs::create_directories(root_ / name);
      std::ofstream(root_ / name / "index.html") << name;
    }
  }
  void TearDown() override {
    // The overload with an error code keeps a failed cleanup from throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string list_request(const fs::path& folder) const {
    return Json{{"command", "list_project_files"}, {"args", {{"folderPath", folder.string()}}}}
        .dump();
  }
  fs::path root_;
};

TEST_F(BridgeGrants, OnlyFoldersAnsweredByTheDialogAreTouched) {
  ServerStore store;
  BridgeHost host = dispatching_host(store);
  // The refusal has the same text as the one for a folder that does not exist, so the page cannot
  // tell the two apart.
  const std::string refused = R"({"error":"프로젝트 폴더를 찾을 수 없습니다.","ok":false})";
  EXPECT_EQ(answer(host, list_request(root_ / "chosen")), refused) << "before any choice";

  // Cancelling is a success with a null value, not an error.
  EXPECT_EQ(answer_folder_choice(host, std::nullopt), R"({"ok":true,"value":null})");
  EXPECT_FALSE(host.grants.open_project) << "a cancelled dialog grants nothing";

  const std::string chosen = (root_ / "chosen").string();
  EXPECT_EQ(answer_folder_choice(host, chosen),
            R"({"ok":true,"value":)" + Json(chosen).dump() + "}");
  // The bytes are the text "chosen" in ASCII: c is 99, h is 104 and so on to n, 110.
  EXPECT_EQ(answer(host, list_request(root_ / "chosen")),
            R"({"ok":true,"value":[{"path":"index.html","bytes":[99,104,111,115,101,110]}]})");
  // The folder next to the chosen one exists and is readable, but it was never answered by the
  // dialog.
  EXPECT_EQ(answer(host, list_request(root_ / "other")), refused);
  EXPECT_EQ(answer(host, list_request(root_ / "other" / ".." / "chosen")), refused)
      << "the same folder in other words is not the chosen one";
}

TEST_F(BridgeGrants, TheGrantCoversTheOpenProjectOnly) {
  ServerStore store;
  BridgeHost host = dispatching_host(store);
  const std::string refused = R"({"error":"프로젝트 폴더를 찾을 수 없습니다.","ok":false})";
  const std::string chosen = (root_ / "chosen").string();
  const std::string other = (root_ / "other").string();
  // True for any answer other than the refusal, so it tells whether the grant let the request
  // through, not whether the listing is right.
  auto lists = [&](const std::string& folder) {
    return answer(host, list_request(folder)) != refused;
  };
  // Returns the ticket address, or an empty string when the request is refused, so that a lost
  // grant can be compared without parsing the error.
  auto bundle_address = [&](const std::string& folder) -> std::string {
    const Json reply = Json::parse(answer(
        host, Json{{"command", "bundle:ticket"}, {"args", {{"folderPath", folder}}}}.dump()));
    return reply["ok"] == true ? reply["value"].get<std::string>() : "";
  };
  answer_folder_choice(host, chosen);
  // This address is deliberately left unused: the next choice must void it, and a used one would
  // be gone anyway.
  const std::string address = bundle_address(chosen);
  ASSERT_FALSE(address.empty());

  answer_folder_choice(host, other);
  EXPECT_FALSE(lists(chosen)) << "a folder opened earlier is out of reach once another opens";
  EXPECT_TRUE(lists(other));
  EXPECT_EQ(take_bundle_ticket(host, address), std::nullopt)
      << "an address handed out for the earlier folder is void";

  answer_folder_choice(host, std::nullopt);
  EXPECT_TRUE(lists(other)) << "cancelling the dialog leaves the open project as it was";

  // Taken before the project is closed, for the same reason: only an unused address can show that
  // closing voids it.
  const std::string other_address = bundle_address(other);
  EXPECT_EQ(answer(host, R"({"command":"project:close"})"), R"({"ok":true,"value":null})");
  EXPECT_FALSE(lists(other)) << "going home ends the grant";
  EXPECT_FALSE(lists(chosen));
  EXPECT_EQ(take_bundle_ticket(host, other_address), std::nullopt);
  EXPECT_EQ(bundle_address(other), "");
}

// Each project's preview has an origin of its own, the same at every opening; the page learns
// the open project's.
TEST_F(BridgeGrants, EachProjectPreviewsUnderAnOriginOfItsOwn) {
  const std::string chosen = (root_ / "chosen").string();
  const std::string other = (root_ / "other").string();
  const std::string origin = preview_origin_for(chosen);
  EXPECT_TRUE(origin.starts_with("tolami://preview-")) << origin;
  EXPECT_EQ(origin.size(), std::string_view("tolami://preview-").size() + 16) << origin;
  EXPECT_EQ(origin.find_first_not_of("0123456789abcdef", 17), std::string::npos) << origin;
  EXPECT_EQ(preview_origin_for(chosen), origin) << "the same project, the same origin";
  EXPECT_NE(preview_origin_for(other), origin);
  // The origin follows from the path's text, so a trailing slash is enough to give another one.
  EXPECT_NE(preview_origin_for(chosen + "/"), origin) << "another spelling is another grant too";

  ServerStore store;
  BridgeHost host = dispatching_host(store);
  // The request names no folder; the host answers for whichever project is open, so the answer
  // changes with each choice below.
  const std::string request = R"({"command":"preview:origin"})";
  EXPECT_EQ(answer(host, request), R"({"error":"프로젝트 폴더를 찾을 수 없습니다.","ok":false})")
      << "no project open";
  answer_folder_choice(host, chosen);
  EXPECT_EQ(answer(host, request), R"({"ok":true,"value":")" + origin + "\"}");
  answer_folder_choice(host, other);
  EXPECT_EQ(answer(host, request), R"({"ok":true,"value":")" + preview_origin_for(other) + "\"}");
}

// Takes the arguments as JSON rather than a folder path, so that tests can also send missing or
// mistyped ones.
std::string ticket_request(const Json& args) {
  return Json{{"command", "bundle:ticket"}, {"args", args}}.dump();
}

TEST_F(BridgeGrants, BundleAddressesOnlyForChosenFoldersAndGoodOnce) {
  ServerStore store;
  BridgeHost host = dispatching_host(store);
  const std::string chosen = (root_ / "chosen").string();
  answer_folder_choice(host, chosen);
  const std::string refused = R"({"error":"프로젝트 폴더를 찾을 수 없습니다.","ok":false})";
  // A braced list of pairs whose first part is a string becomes a JSON object. The rows with a NUL
  // byte matter because a system call stops reading there: chosen plus NUL would open the chosen
  // folder, although as text it is not the granted path.
  const struct {
    Json args;
    std::string reply;
  } refusals[] = {
      {Json::object(),
       R"({"error":"invalid args `folderPath` for command `bundle:ticket`: missing key","ok":false})"},
      {{{"folderPath", 7}},
       R"({"error":"invalid args `folderPath` for command `bundle:ticket`: expected a string, got number","ok":false})"},
      {{{"folderPath", (root_ / "other").string()}}, refused},
      {{{"folderPath", (root_ / "chosen" / ".." / "chosen").string()}}, refused},
      {{{"folderPath", chosen + std::string(1, '\0')}}, refused},
      {{{"folderPath", chosen + std::string(1, '\0') + "/../other"}}, refused},
  };
  for (const auto& refusal : refusals) {
    EXPECT_EQ(answer(host, ticket_request(refusal.args)), refusal.reply) << refusal.args.dump();
  }
  // Has to come before the first good request, which leaves a ticket behind.
  EXPECT_TRUE(host.bundle_tickets.empty()) << "a refused request hands out no address";

  const Json reply = Json::parse(answer(host, ticket_request({{"folderPath", chosen}})));
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  const std::string address = reply["value"];
  ASSERT_TRUE(address.starts_with(contract::kBundleTicketAddressPrefix)) << address;
  // The assertion on the prefix above also keeps this unsigned subtraction from wrapping round to
  // a huge number.
  EXPECT_GE(address.size() - contract::kBundleTicketAddressPrefix.size(), 32u)
      << "too short to be secret";

  // These wrong addresses are tried while the good one is still waiting, so they also show that a
  // failed attempt does not use it up.
  EXPECT_EQ(take_bundle_ticket(host, std::string(contract::kBundleTicketAddressPrefix) + "0123"),
            std::nullopt);
  EXPECT_EQ(take_bundle_ticket(host, std::string(contract::kBundleTicketAddressPrefix)),
            std::nullopt);
  EXPECT_EQ(take_bundle_ticket(host, "/index.html"), std::nullopt);
  EXPECT_EQ(take_bundle_ticket(host, "/x" + address), std::nullopt);
  // Taking a ticket gives back the folder it was made for; a second try with the same address
  // finds nothing.
  EXPECT_EQ(take_bundle_ticket(host, address), chosen);
  EXPECT_EQ(take_bundle_ticket(host, address), std::nullopt) << "an address is good once";

  // Two requests get two addresses; unused ones beyond a handful are dropped, oldest first.
  std::vector<std::string> addresses;
  // The test does not pin the exact limit: with ten unused addresses the first must be gone and
  // the last still good, which holds for any limit from one to nine.
  for (int i = 0; i < 10; ++i) {
    addresses.push_back(
        Json::parse(answer(host, ticket_request({{"folderPath", chosen}})))["value"]);
  }
  EXPECT_NE(addresses[0], addresses[1]);
  EXPECT_EQ(take_bundle_ticket(host, addresses[0]), std::nullopt);
  EXPECT_EQ(take_bundle_ticket(host, addresses[9]), chosen);
}

TEST_F(BridgeGrants, ImportAddressesOnlyForAllowedFilesOfChosenFoldersAndGoodOnce) {
  ServerStore store;
  BridgeHost host = dispatching_host(store);
  const std::string chosen = (root_ / "chosen").string();
  answer_folder_choice(host, chosen);
  auto request = [](const Json& args) {
    return Json{{"command", "import:ticket"}, {"args", args}}.dump();
  };
  // Writes "ok" first, but the sorted keys put "error" in front, as in the real replies.
  auto refusal = [](const std::string& text) {
    return Json{{"ok", false}, {"error", text}}.dump();
  };
  const std::string other = (root_ / "other").string();
  // Besides bad arguments and a folder that is not granted, the rows cover the path itself:
  // leaving the project by "..", a NUL byte hiding the real ending, node_modules, and a file type
  // that is not allowed. All of these are refused when the ticket is asked for, before any address
  // exists.
  const struct {
    Json args;
    std::string reply;
  } refusals[] = {
      {{{"filePath", "a.png"}},
       refusal("invalid args `folderPath` for command `import:ticket`: missing key")},
      {{{"folderPath", chosen}},
       refusal("invalid args `filePath` for command `import:ticket`: missing key")},
      {{{"folderPath", chosen}, {"filePath", 1}},
       refusal(
           "invalid args `filePath` for command `import:ticket`: expected a string, got number")},
      {{{"folderPath", other}, {"filePath", "a.png"}},
       refusal("프로젝트 폴더를 찾을 수 없습니다.")},
      {{{"folderPath", chosen + std::string(1, '\0')}, {"filePath", "a.png"}},
       refusal("프로젝트 폴더를 찾을 수 없습니다.")},
      {{{"folderPath", chosen}, {"filePath", "../other/a.png"}},
       refusal("프로젝트 폴더 밖의 파일은 사용할 수 없습니다.")},
      {{{"folderPath", chosen}, {"filePath", "a.png" + std::string(1, '\0') + ".sh"}},
       refusal("수업용 웹 파일만 만들거나 저장할 수 있습니다.")},
      {{{"folderPath", chosen}, {"filePath", "node_modules/a.png"}},
       refusal("수업용 웹 파일만 만들거나 저장할 수 있습니다.")},
      {{{"folderPath", chosen}, {"filePath", "notes.doc"}},
       refusal("수업용 웹 파일만 만들거나 저장할 수 있습니다.")},
  };
  for (const auto& c : refusals) {
    EXPECT_EQ(answer(host, request(c.args)), c.reply) << c.args.dump();
  }
  EXPECT_TRUE(host.import_tickets.empty()) << "a refused request hands out no address";

  // Neither img nor the picture exists yet, and that is no reason to refuse: the ticket only names
  // where the import is to go.
  const Json reply =
      Json::parse(answer(host, request({{"folderPath", chosen}, {"filePath", "img/고양이.png"}})));
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  const std::string address = reply["value"];
  ASSERT_TRUE(address.starts_with(contract::kImportTicketAddressPrefix)) << address;
  EXPECT_GE(address.size() - contract::kImportTicketAddressPrefix.size(), 32u)
      << "too short to be secret";
  // Each kind of address is taken only as what it is.
  const std::string suffix = address.substr(contract::kImportTicketAddressPrefix.size());
  // Puts the import ticket's own secret part behind the bundle prefix. It must not match, and the
  // import address must still be good further down.
  EXPECT_EQ(take_bundle_ticket(host, std::string(contract::kBundleTicketAddressPrefix) + suffix),
            std::nullopt);
  EXPECT_EQ(take_import_ticket(host, std::string(contract::kImportTicketAddressPrefix) + "0123"),
            std::nullopt);
  // The ticket carries both folder and file path, so whoever takes it needs nothing more from the
  // page.
  EXPECT_EQ(take_import_ticket(host, address), (ProjectFileTarget{chosen, "img/고양이.png"}));
  EXPECT_EQ(take_import_ticket(host, address), std::nullopt) << "an address is good once";
  EXPECT_FALSE(fs::exists(root_ / "chosen" / "img")) << "a ticket writes nothing";
}

}  // namespace
}  // namespace tolami

namespace tolami {
namespace {

TEST_F(BridgeGrants, ANewProjectIsMadeInsideTheChosenFolderAndIsTheOnlyGrant) {
  ServerStore store;
  BridgeHost host = dispatching_host(store);
  const std::string request =
      Json{{"command", "dialog:new-project"}, {"args", {{"title", "어디에?"}, {"name", "퀴즈"}}}}
          .dump();
  // Calls the bridge directly because answer() would drop the project name, which the shell has to
  // hand back with the folder chosen.
  const BridgeAction action = answer_bridge_message(host, request);
  EXPECT_FALSE(action.reply) << "the shell shows the dialog";
  EXPECT_EQ(action.dialog_title, "어디에?");
  EXPECT_EQ(action.new_project_name, "퀴즈");

  const std::string chosen = (root_ / "chosen").string();
  // Opens a project first, so that the cancelled dialog has a grant to leave alone.
  answer_folder_choice(host, chosen);
  EXPECT_EQ(answer_new_project_choice(host, std::nullopt, "퀴즈"), R"({"ok":true,"value":null})");
  EXPECT_EQ(host.grants.open_project, chosen) << "cancelling leaves the open project as it was";

  const std::string made = (root_ / "chosen" / "퀴즈").string();
  EXPECT_EQ(answer_new_project_choice(host, chosen, "퀴즈"),
            R"({"ok":true,"value":)" + Json(made).dump() + "}");
  EXPECT_EQ(host.grants.open_project, made) << "the new folder, not the one chosen, is granted";
  // The parent of the new project was itself granted a moment ago, so this shows the grant being
  // replaced and not widened.
  EXPECT_EQ(answer(host, list_request(root_ / "chosen")),
            R"({"error":"프로젝트 폴더를 찾을 수 없습니다.","ok":false})");
  EXPECT_EQ(answer(host, list_request(made)), R"({"ok":true,"value":[]})");
  // The folder from the first call now exists, so the second gets " (2)" added to its name instead
  // of failing or reusing what is there.
  EXPECT_EQ(answer_new_project_choice(host, chosen, "퀴즈"),
            R"({"ok":true,"value":)" + Json(made + " (2)").dump() + "}");
  EXPECT_EQ(answer_new_project_choice(host, (root_ / "gone").string(), "퀴즈"),
            rejected_reply(messages::kFolderNotFound));
}

TEST(BridgeProtocol, TheNewProjectDialogRefusesNamesNoFolderMayHave) {
  // No store and no handler are set: the name is checked by the bridge itself, before any command
  // would be dispatched.
  BridgeHost host;
  host.folder_dialog = true;
  // A missing name, one that climbs out of the folder, a hidden one, a number and an empty one all
  // get the same rejection, and none of them brings up the dialog.
  for (const Json& args : {Json::object(), Json{{"name", "../up"}}, Json{{"name", ".git"}},
                           Json{{"name", 3}}, Json{{"name", ""}}}) {
    const std::string request = Json{{"command", "dialog:new-project"}, {"args", args}}.dump();
    EXPECT_EQ(answer(host, request), rejected_reply(messages::kNewProjectNameRefused)) << args;
  }
  host.folder_dialog = false;
  // The name "a" would be acceptable, so the rejection comes from the missing dialog alone.
  EXPECT_EQ(answer(host, R"({"command":"dialog:new-project","args":{"name":"a"}})"),
            R"({"error":"unknown command: dialog:new-project","ok":false})");
}

}  // namespace
}  // namespace tolami
