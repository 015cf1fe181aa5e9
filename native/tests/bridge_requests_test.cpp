// The page's requests as the bridge answers them, whole: a request's JSON text in, the reply's
// JSON text out (answer_bridge_message with the dispatcher behind it, as main() wires it).
// The tables of bad arguments, unknown names and folders not chosen, each answered as the
// page's bridge client receives it, with the project folder on disk left as it was. One round
// trip through the real window stays in tests/e2e/desktop-bridge.test.js.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge_protocol.h"
#include "commands.h"
#include "messages.h"
#include "temp_folder.h"

namespace tolami {
namespace {

using Json = nlohmann::json;

class BridgeRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.put("project/index.html", "<h1>안녕</h1>");
    folder_.put("project/css/style.css", "h1 { color: red; }");
    folder_.put("other/index.html", "keep");
    host_.folder_dialog = true;
    host_.store = &store_;
    host_.handler = [](std::string_view name, const Json& args, ServerStore& store,
                       const FolderGrants& grants) {
      return dispatch_command(name, args, store, grants);
    };
    // The folder commands touch only the folder the dialog answered with.
    answer_folder_choice(host_, project());
  }

  std::string project() const { return (folder_.path() / "project").string(); }
  std::string other() const { return (folder_.path() / "other").string(); }

  // The reply to {command, args} as the page's bridge client sends it, parsed.
  Json ask(std::string_view command, const Json& args) {
    const BridgeAction action =
        answer_bridge_message(host_, Json{{"command", command}, {"args", args}}.dump());
    EXPECT_TRUE(action.reply) << command << " was answered with a dialog";
    return action.reply ? Json::parse(*action.reply) : Json();
  }

  TempFolder folder_{"tolami-bridge-requests"};
  ServerStore store_;
  BridgeHost host_;
};

// A rejection as the page receives it: ok false and the error as a string.
std::string rejection(const Json& reply) {
  EXPECT_EQ(reply.value("ok", true), false) << reply.dump();
  EXPECT_TRUE(reply.contains("error") && reply["error"].is_string()) << reply.dump();
  return reply.value("error", std::string());
}

TEST_F(BridgeRequests, ArgumentsOfTheWrongKindAreRejectedNamingTheFirstAndRunNothing) {
  struct Row {
    const char* command;
    const char* args;
    const char* key;
    const char* not_key = nullptr;
  };
  // $P is the chosen project's folder, so only the arguments can refuse.
  const std::string p = Json(project()).dump();
  const std::vector<Row> rows = {
      {"list_project_files", "{}", "folderPath"},
      {"list_project_files", R"({"folderPath":null})", "folderPath"},
      {"start_project_server", R"({"folderPath":7})", "folderPath"},
      {"write_project_file", R"({"folderPath":$P,"filePath":"a.txt","content":5})", "content"},
      {"write_project_file", R"({"folderPath":$P,"filePath":"a.txt","content":null})", "content"},
      {"write_project_file", R"({"folderPath":$P,"content":"a"})", "filePath"},
      // Arguments are read in order: with both missing, only the first is named.
      {"rename_project_file", R"({"folderPath":$P})", "oldFilePath", "newFilePath"},
      {"rename_project_file", R"({"folderPath":$P,"oldFilePath":"index.html"})", "newFilePath"},
      {"delete_project_file", R"({"filePath":"index.html"})", "folderPath"},
      {"project_file_exists", R"({"folderPath":$P})", "filePath"},
      {"open_project_url", R"({"url":["http://localhost:1/"]})", "url"},
  };
  const std::vector<std::string> before = folder_.tree();
  for (const Row& row : rows) {
    std::string args = row.args;
    for (auto at = args.find("$P"); at != std::string::npos; at = args.find("$P")) {
      args.replace(at, 2, p);
    }
    const std::string error = rejection(ask(row.command, Json::parse(args)));
    EXPECT_TRUE(error.starts_with("invalid args `" + std::string(row.key) + "` for command `" +
                                  row.command + "`"))
        << row.command << " " << args << ": " << error;
    if (row.not_key) {
      EXPECT_EQ(error.find(row.not_key), std::string::npos) << error;
    }
    EXPECT_EQ(folder_.tree(), before) << "changed on disk by " << row.command << " " << args;
  }
  EXPECT_EQ(folder_.get("project/index.html"), "<h1>안녕</h1>");
}

TEST_F(BridgeRequests, OnlyExactCommandNamesAreKnown) {
  for (const char* name :
       {"nope", "List_Project_Files", "LIST_PROJECT_FILES", "list_project_files ", ""}) {
    const std::string error = rejection(ask(name, {{"folderPath", project()}}));
    EXPECT_EQ(error, "unknown command: " + std::string(name)) << "'" << name << "'";
  }
}

TEST_F(BridgeRequests, AFolderNotChosenIsRefusedByEveryFolderCommandAndKeptAsItWas) {
  const std::string o = other();
  const std::vector<std::pair<const char*, Json>> calls = {
      {"list_project_files", {{"folderPath", o}}},
      {"write_project_file", {{"folderPath", o}, {"filePath", "index.html"}, {"content", "x"}}},
      {"rename_project_file",
       {{"folderPath", o}, {"oldFilePath", "index.html"}, {"newFilePath", "b.html"}}},
      {"delete_project_file", {{"folderPath", o}, {"filePath", "index.html"}}},
      {"start_project_server", {{"folderPath", o}}},
      {"project_file_exists", {{"folderPath", o}, {"filePath", "index.html"}}},
  };
  for (const auto& [command, args] : calls) {
    EXPECT_EQ(rejection(ask(command, args)), messages::kFolderNotFound) << command;
  }
  EXPECT_EQ(folder_.get("other/index.html"), "keep");
  EXPECT_EQ(folder_.tree(),
            (std::vector<std::string>{"other", "other/index.html", "project", "project/css",
                                      "project/css/style.css", "project/index.html"}));
}

// Whether `text` holds a Hangul syllable (U+AC00 to U+D7A3: UTF-8 lead bytes EA to ED).
bool has_hangul(std::string_view text) {
  for (const char byte : text) {
    const auto lead = static_cast<unsigned char>(byte);
    if (lead >= 0xEA && lead <= 0xED) return true;
  }
  return false;
}

TEST_F(BridgeRequests, AFailedOperationRejectsWithItsOwnKoreanText) {
  EXPECT_EQ(ask("list_project_files", {{"folderPath", project()}}).value("ok", false), true);
  // The chosen folder went away: the operation's own text, not an argument's.
  std::filesystem::remove_all(folder_.path() / "project");
  const std::string gone = rejection(ask("list_project_files", {{"folderPath", project()}}));
  EXPECT_FALSE(gone.starts_with("invalid args ")) << gone;
  EXPECT_TRUE(has_hangul(gone)) << gone;
}

}  // namespace
}  // namespace tolami
