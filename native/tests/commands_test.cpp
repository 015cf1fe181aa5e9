/*
 * Calls dispatch_command directly, without the bridge's JSON envelope, and compares the kind and
 * text of the outcome. run() gives each call a fresh ServerStore and no grants, so argument errors
 * and file rules can be tried on any folder; the last test adds grants through its own
 * run_granted. What links the calls of one test is the disk: they work in order on the fixture's
 * temporary folder, and later steps build on what earlier ones wrote. Where a command must leave
 * things alone, a snapshot taken before is compared with one taken after.
 */
#include "commands.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "temp_folder.h"

namespace tolami {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Kind = CommandOutcome::Kind;

std::string kind_name(Kind kind) {
  // There is no default case, so a compiler can warn when a kind is added; the "?" below is only
  // reached by a value outside the enum.
  switch (kind) {
    case Kind::kResolved:
      return "resolved";
    case Kind::kRejected:
      return "rejected";
    case Kind::kNotHandled:
      return "not handled";
  }
  return "?";
}

// "resolved: <json>", "rejected: <text>" or "not handled", so a mismatch shows both parts.
std::string run(std::string_view name, const Json& args) {
  // A new store for each call, so no server state passes from one command to the next.
  ServerStore store;
  // Without the grants argument folders are not held to a chosen project, which lets the tests
  // reach the checks that lie behind that one.
  const CommandOutcome outcome = dispatch_command(name, args, store);
  // This kind is returned without text, since the dispatcher did not know the name and has no
  // result to show.
  if (outcome.kind == Kind::kNotHandled) return kind_name(outcome.kind);
  return kind_name(outcome.kind) + ": " + outcome.text;
}

class Commands : public ::testing::Test {
 protected:
  std::string folder() const { return folder_.string(); }
  TempFolder temp_{"tolami-commands"};
  // Members are initialised in the order they are declared, so temp_ has to stay above folder_,
  // which reads its path.
  fs::path folder_ = temp_.path();
};

TEST_F(Commands, ArgumentErrorsNameTheFirstBadKeyAndRunNothing) {
  // A real, empty folder: where a row passes it, the folder cannot be the cause of the error, and
  // a write that slipped through would leave a file to be found at the end.
  const std::string f = folder();
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // Values are never converted: null, 7, true, an array and an object are each refused by their
  // JSON type name. Keys must match in case, so `folderpath` counts as missing. The row with only
  // a bad `content` must name `folderPath`, which shows that the command's own order decides and
  // not the order of keys in the object, where "content" sorts first.
  const Case cases[] = {
      {"list_project_files", Json::object(),
       "invalid args `folderPath` for command `list_project_files`: missing key"},
      {"list_project_files",
       {{"folderPath", nullptr}},
       "invalid args `folderPath` for command `list_project_files`: expected a string, got null"},
      {"list_project_files",
       {{"folderPath", 7}},
       "invalid args `folderPath` for command `list_project_files`: expected a string, got number"},
      {"list_project_files",
       {{"folderPath", true}},
       "invalid args `folderPath` for command `list_project_files`: expected a string, got "
       "boolean"},
      {"list_project_files",
       {{"folderPath", Json::array({f})}},
       "invalid args `folderPath` for command `list_project_files`: expected a string, got array"},
      {"list_project_files",
       {{"folderPath", {{"path", f}}}},
       "invalid args `folderPath` for command `list_project_files`: expected a string, got object"},
      {"list_project_files",
       {{"folderpath", f}},
       "invalid args `folderPath` for command `list_project_files`: missing key"},
      // An argument value that is not an object has no keys at all.
      {"list_project_files", Json(nullptr),
       "invalid args `folderPath` for command `list_project_files`: missing key"},
      {"list_project_files", Json::array({f}),
       "invalid args `folderPath` for command `list_project_files`: missing key"},
      {"list_project_files", Json(f),
       "invalid args `folderPath` for command `list_project_files`: missing key"},
      {"write_project_file",
       {{"folderPath", f}, {"filePath", "a.html"}},
       "invalid args `content` for command `write_project_file`: missing key"},
      {"write_project_file",
       {{"folderPath", f}, {"filePath", "a.html"}, {"content", 1}},
       "invalid args `content` for command `write_project_file`: expected a string, got number"},
      {"write_project_file",
       {{"folderPath", f}, {"filePath", "a.html"}, {"content", nullptr}},
       "invalid args `content` for command `write_project_file`: expected a string, got null"},
      {"write_project_file",
       {{"content", 1}},
       "invalid args `folderPath` for command `write_project_file`: missing key"},
      {"write_project_file",
       {{"folderPath", f}, {"content", "x"}},
       "invalid args `filePath` for command `write_project_file`: missing key"},
      {"rename_project_file",
       {{"folderPath", f}},
       "invalid args `oldFilePath` for command `rename_project_file`: missing key"},
      {"rename_project_file",
       {{"folderPath", f}, {"oldFilePath", "a.html"}},
       "invalid args `newFilePath` for command `rename_project_file`: missing key"},
      {"delete_project_file",
       {{"folderPath", f}, {"filePath", nullptr}},
       "invalid args `filePath` for command `delete_project_file`: expected a string, got null"},
      {"project_file_exists",
       {{"folderPath", f}},
       "invalid args `filePath` for command `project_file_exists`: missing key"},
      {"project_file_exists",
       {{"folderPath", f}, {"filePath", 1}},
       "invalid args `filePath` for command `project_file_exists`: expected a string, got number"},
      {"create_project_folder",
       {{"folderPath", f}},
       "invalid args `newFolderPath` for command `create_project_folder`: missing key"},
      {"start_project_server", Json::object(),
       "invalid args `folderPath` for command `start_project_server`: missing key"},
      {"open_project_url",
       {{"url", nullptr}},
       "invalid args `url` for command `open_project_url`: expected a string, got null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.command, c.args), std::string("rejected: ") + c.error)
        << c.command << " " << c.args.dump();
  }
  // None of the refused writes reached the disk.
  EXPECT_TRUE(fs::is_empty(folder_));
}

// Every path and content below `root`, to show that a refused command changed nothing.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // A sorted map makes two snapshots comparable whatever order the directory is read in.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    // is_regular_file follows links, so a link to a file is stored with its target's content,
    // while a link to nothing gets the folder marker.
    entries[name] = entry.is_regular_file() ? read_text(entry.path()) : "<folder>";
  }
  return entries;
}

// A NUL byte ends a name at the system call: "evil.sh\0.html" would pass the rules as an
// .html file and then be written as "evil.sh". Every command refuses such a path.
TEST_F(Commands, PathsWithANulByteAreRefusedAndTouchNothing) {
  // The project lies one level down so that there can be a sibling next to it, still inside the
  // temporary folder and covered by the snapshot.
  const fs::path project = folder_ / "project";
  fs::create_directories(project / "css");
  std::ofstream(project / "index.html") << "home";
  std::ofstream(project / "css" / "a.css") << "a{}";
  fs::create_directories(folder_ / "sibling");
  // The target of the listing row whose folder ends in NUL and "/../sibling": a reader of the
  // whole text would land here, and one that stops at the NUL would land in the project.
  std::ofstream(folder_ / "sibling" / "index.html") << "outside";
  // No browser may start if a refusal fails.
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Points to a folder that is never made, so a program looked up by name is not found. The old
  // value was copied into a string first, because setenv may invalidate what getenv returned. The
  // change holds for the whole process and has to be undone at the end.
  setenv("PATH", (folder_ / "no-programs").c_str(), 1);

  const std::string f = project.string();
  const std::string kFile = "rejected: 수업용 웹 파일만 만들거나 저장할 수 있습니다.";
  const std::string kFolder = "rejected: 프로젝트 폴더를 찾을 수 없습니다.";
  const std::string kUrl = "rejected: 톨라미 스쿨이 연 localhost 주소만 열 수 있습니다.";
  // The argument objects are JSON text, as the bridge receives them.
  const struct {
    const char* command;
    // The folder path is pasted into the JSON text unescaped, which works as long as the temporary
    // path has no quotes or backslashes.
    std::string args;
    // The message follows the part that holds the NUL: a file path gives kFile, a folder kFolder
    // and an address kUrl.
    std::string expected;
  } cases[] = {
      {"write_project_file",
       R"({"folderPath":")" + f + R"(","filePath":"evil.sh\u0000.html","content":"x"})", kFile},
      {"write_project_file",
       R"({"folderPath":")" + f + R"(","filePath":"index.html\u0000","content":"x"})", kFile},
      {"write_project_file",
       R"({"folderPath":")" + f + R"(\u0000","filePath":"a.html","content":"x"})", kFolder},
      {"write_project_file",
       R"({"folderPath":")" + f + R"(/css\u0000/x","filePath":"a.html","content":"x"})", kFolder},
      {"rename_project_file",
       R"({"folderPath":")" + f +
           R"(","oldFilePath":"index.html","newFilePath":"evil.sh\u0000.html"})",
       kFile},
      {"rename_project_file",
       R"({"folderPath":")" + f +
           R"(","oldFilePath":"index.html\u0000.css","newFilePath":"b.html"})",
       kFile},
      {"rename_project_file",
       R"({"folderPath":")" + f + R"(\u0000","oldFilePath":"index.html","newFilePath":"b.html"})",
       kFolder},
      {"delete_project_file", R"({"folderPath":")" + f + R"(","filePath":"index.html\u0000.png"})",
       kFile},
      {"delete_project_file", R"({"folderPath":")" + f + R"(","filePath":"css/a.css\u0000/b.css"})",
       kFile},
      {"delete_project_file", R"({"folderPath":")" + f + R"(\u0000","filePath":"index.html"})",
       kFolder},
      {"list_project_files", R"({"folderPath":")" + f + R"(\u0000/../sibling"})", kFolder},
      {"project_file_exists", R"({"folderPath":")" + f + R"(","filePath":"index.html\u0000.css"})",
       kFile},
      {"project_file_exists", R"({"folderPath":")" + f + R"(\u0000","filePath":"index.html"})",
       kFolder},
      {"start_project_server", R"({"folderPath":")" + f + R"(\u0000"})", kFolder},
      {"open_project_url", R"({"url":"http://localhost:1/\u0000"})", kUrl},
  };
  const auto before = snapshot(folder_);
  for (const auto& c : cases) {
    const Json args = Json::parse(c.args);
    // In the delete row "index.html\0.png" the text ends in an allowed type, while the system
    // would see index.html, which exists. A check of the ending alone would therefore delete the
    // page.
    EXPECT_EQ(run(c.command, args), c.expected) << c.command << " " << c.args;
    // Compared after each command and not once at the end, so a failure names the command that
    // changed the disk.
    EXPECT_EQ(snapshot(folder_), before) << "changed on disk by " << c.command << " " << c.args;
  }
  // Later tests in the same process see this variable too.
  setenv("PATH", saved_path.c_str(), 1);
}

TEST(CommandNames, OnlyExactNamesAreHandled) {
  // Near misses: other case, a trailing space or newline, another naming style, a missing last
  // letter. With empty arguments a known name would be rejected for its missing key or, like
  // stop_project_server, resolve, so "not handled" shows that the name matched nothing.
  for (const char* name : {"List_project_files", "LIST_PROJECT_FILES", "list_project_files ",
                           "listProjectFiles", "", "list_project_file", "stop_project_server\n"}) {
    EXPECT_EQ(run(name, Json::object()), "not handled") << "'" << name << "'";
  }
}

TEST(CommandNames, StopServerNeedsNoArgumentsAndResolvesNull) {
  // The store is new and no server was ever started in it, so stopping when there is nothing to
  // stop counts as success.
  EXPECT_EQ(run("stop_project_server", Json::object()), "resolved: null");
  // The arguments are not looked at: neither a folder of the wrong type nor null in place of the
  // object is an error here.
  EXPECT_EQ(run("stop_project_server", {{"folderPath", 3}}), "resolved: null");
  EXPECT_EQ(run("stop_project_server", Json(nullptr)), "resolved: null");
}

TEST_F(Commands, FileCommandsRunWithExtraKeysIgnored) {
  const std::string f = folder();
  // The css folder does not exist yet and is made by the write. The unknown key `x` is passed
  // over.
  EXPECT_EQ(run("write_project_file",
                {{"folderPath", f}, {"filePath", "css/a.css"}, {"content", "hi"}, {"x", 1}}),
            "resolved: null");
  // Empty content is a valid value, not a missing one, and makes an empty file.
  EXPECT_EQ(run("write_project_file", {{"folderPath", f}, {"filePath", "b.html"}, {"content", ""}}),
            "resolved: null");
  // b.html comes before css/a.css although it was written second. The null under `filePath` would
  // be an error for a command that reads that key; this one does not.
  EXPECT_EQ(run("list_project_files", {{"folderPath", f}, {"filePath", nullptr}}),
            R"(resolved: [{"path":"b.html","bytes":[]},{"path":"css/a.css","bytes":[104,105]}])");
  // The new path lies in another folder, so a rename can also move a file.
  EXPECT_EQ(run("rename_project_file",
                {{"folderPath", f}, {"oldFilePath", "css/a.css"}, {"newFilePath", "c.css"}}),
            "resolved: null");
  EXPECT_EQ(run("delete_project_file", {{"folderPath", f}, {"filePath", "b.html"}}),
            "resolved: null");
  // c.css still holds 104 and 105, the bytes of "hi", so the rename kept the content. The css
  // folder it left gives no entry, as only files are listed.
  EXPECT_EQ(run("list_project_files", {{"folderPath", f}}),
            R"(resolved: [{"path":"c.css","bytes":[104,105]}])");
}

TEST_F(Commands, OperationErrorsPassUnchanged) {
  const std::string f = folder();
  // The arguments are well formed and no grant is checked, so this text comes from the operation
  // itself and only gets its kind in front.
  EXPECT_EQ(run("list_project_files", {{"folderPath", f + "/missing"}}),
            "rejected: 프로젝트 폴더를 찾을 수 없습니다.");
  EXPECT_EQ(
      run("write_project_file", {{"folderPath", f}, {"filePath", "../a.html"}, {"content", ""}}),
      "rejected: 프로젝트 폴더 밖의 파일은 사용할 수 없습니다.");
  // Both names are allowed and lie inside the project; what fails is that a.html was never written
  // in this test.
  EXPECT_EQ(run("rename_project_file",
                {{"folderPath", f}, {"oldFilePath", "a.html"}, {"newFilePath", "b.html"}}),
            "rejected: 이름을 바꿀 파일을 찾을 수 없습니다.");
  // There is no a.zip either, but the answer is about the file type: the name is judged before the
  // disk is asked.
  EXPECT_EQ(run("delete_project_file", {{"folderPath", f}, {"filePath", "a.zip"}}),
            "rejected: 수업용 웹 파일만 만들거나 저장할 수 있습니다.");
}

// The page asks about one name before it creates a file, so that a file put into the
// folder from outside is never emptied; the answer must not need a listing of everything.
TEST_F(Commands, ProjectFileExistsAnswersForOneName) {
  const fs::path project = folder_ / "project";
  fs::create_directories(project / "css");
  // A folder with the name of a page, to tell a check for a file from a check for any entry.
  fs::create_directories(project / "page.html");
  std::ofstream(project / "index.html") << "home";
  std::ofstream(project / "css" / "a.css") << "a{}";
  // Lies beside the project, where "../outside.html" leads. It does exist, so an answer of true
  // would show that the path had been followed.
  std::ofstream(folder_ / "outside.html") << "outside";
  // The relative target is resolved from the link's own folder, so this leads to the project's
  // index.html.
  fs::create_symlink("index.html", project / "linked.html");
  // The target is never made, so the link itself exists but leads nowhere.
  fs::create_symlink(project / "gone.html", project / "dangling.html");
  // This file is there, so its rejection can only come from the rule about file types.
  std::ofstream(project / "notes.doc") << "not a web file";

  const std::string f = project.string();
  const std::string kFile = "rejected: 수업용 웹 파일만 만들거나 저장할 수 있습니다.";
  const std::string kOutside = "rejected: 프로젝트 폴더 밖의 파일은 사용할 수 없습니다.";
  const std::string kFolder = "rejected: 프로젝트 폴더를 찾을 수 없습니다.";
  const struct {
    std::string folder;
    const char* path;
    // False and a rejection mean different things: false is for an allowed name with no file
    // behind it, even when its folder is missing, while a rejection says the question itself is
    // not permitted. The last two rows reject the folder, once because it is missing and once
    // because it is a file.
    std::string expected;
  } cases[] = {
      {f, "index.html", "resolved: true"},
      {f, "css/a.css", "resolved: true"},
      {f, "./index.html", "resolved: true"},
      {f, "linked.html", "resolved: true"},
      {f, "about.html", "resolved: false"},
      {f, "css/b.css", "resolved: false"},
      {f, "missing/a.css", "resolved: false"},
      // A folder of that name is no file, nor is a link to nothing.
      {f, "page.html", "resolved: false"},
      {f, "dangling.html", "resolved: false"},
      // The file rules of the other commands: the answer never reveals other names.
      {f, "../outside.html", kOutside},
      {f, "/etc/hostname.txt", kOutside},
      {f, "notes.doc", kFile},
      {f, ".env.json", kFile},
      {f, "node_modules/a.js", kFile},
      {f + "/missing", "index.html", kFolder},
      {(folder_ / "outside.html").string(), "index.html", kFolder},
  };
  const auto before = snapshot(folder_);
  for (const auto& c : cases) {
    EXPECT_EQ(run("project_file_exists", {{"folderPath", c.folder}, {"filePath", c.path}}),
              c.expected)
        << c.folder << " " << c.path;
  }
  // Asking must leave no trace, for example no folder named "missing" made on the way to looking
  // for missing/a.css.
  EXPECT_EQ(snapshot(folder_), before);
}

TEST(ServerResponseJson, KeysInOrderAndTextEscaped) {
  // The order url, port, folderName is not alphabetical, so it would be lost if this text were
  // parsed into a Json and dumped again. The port is a number, without quotes.
  EXPECT_EQ(server_response_to_json({"http://localhost:5173/index.html", 5173, "내 \"숙제\""}),
            R"({"url":"http://localhost:5173/index.html","port":5173,"folderName":"내 \"숙제\""})");
  // 65535 is the highest port there is. The invalid byte FF in the folder name becomes U+FFFD, so
  // an odd name on disk cannot make the reply fail.
  EXPECT_EQ(server_response_to_json({"u", 65535, "a\xff"}),
            "{\"url\":\"u\",\"port\":65535,\"folderName\":\"a\xEF\xBF\xBD\"}");
}

TEST_F(Commands, WithGrantsOnlyChosenFoldersAreTouched) {
  const fs::path chosen = folder_ / "chosen";
  const fs::path other = folder_ / "other";
  fs::create_directories(chosen);
  fs::create_directories(other);
  // Gives the rename, delete and write rows something to damage; with no file there, a missing
  // grant check could hide behind another error.
  std::ofstream(other / "index.html") << "keep";
  std::ofstream(chosen / "index.html") << "mine";
  FolderGrants grants;
  grants.open_project = chosen.string();
  // Does the same as run() but passes the grants on, so the folder is now compared with the open
  // project.
  auto run_granted = [&](std::string_view name, const Json& args) {
    ServerStore store;
    const CommandOutcome outcome = dispatch_command(name, args, store, grants);
    return kind_name(outcome.kind) + ": " + outcome.text;
  };

  const std::string refused = "rejected: 프로젝트 폴더를 찾을 수 없습니다.";
  const std::string o = other.string();
  // All but the last row name the other folder outright. The last one starts with the chosen
  // folder's path and then leaves it by "..", so comparing only the beginning of the path would
  // let it through.
  const std::pair<const char*, Json> not_chosen[] = {
      {"list_project_files", {{"folderPath", o}}},
      {"write_project_file", {{"folderPath", o}, {"filePath", "index.html"}, {"content", "x"}}},
      {"rename_project_file",
       {{"folderPath", o}, {"oldFilePath", "index.html"}, {"newFilePath", "b.html"}}},
      {"delete_project_file", {{"folderPath", o}, {"filePath", "index.html"}}},
      {"start_project_server", {{"folderPath", o}}},
      {"project_file_exists", {{"folderPath", o}, {"filePath", "index.html"}}},
      {"create_project_folder", {{"folderPath", o}, {"newFolderPath", "images"}}},
      // A path that names the same folder in other words is still not the chosen one.
      {"list_project_files", {{"folderPath", chosen.string() + "/../other"}}},
  };
  for (const auto& [name, args] : not_chosen) {
    EXPECT_EQ(run_granted(name, args), refused) << name << " " << args.dump();
  }
  // Shows that neither the write nor the delete or rename got through: the file is still under its
  // name with its old text.
  EXPECT_EQ(read_text(other / "index.html"), "keep");
  EXPECT_TRUE(fs::exists(other / "index.html"));
  EXPECT_FALSE(fs::exists(other / "images"));

  // Argument errors still come first, and the chosen folder works as before.
  EXPECT_EQ(run_granted("write_project_file", {{"folderPath", o}, {"filePath", "a.html"}}),
            "rejected: invalid args `content` for command `write_project_file`: missing key");
  // The same command with the chosen folder goes through, so the refusals above are due to the
  // folder and not to the grants blocking everything.
  EXPECT_EQ(
      run_granted("write_project_file",
                  {{"folderPath", chosen.string()}, {"filePath", "a.html"}, {"content", "hi"}}),
      "resolved: null");
  EXPECT_EQ(read_text(chosen / "a.html"), "hi");
  // This command names no folder, so there is nothing to compare with the grant.
  EXPECT_EQ(run_granted("stop_project_server", Json::object()), "resolved: null");
}

}  // namespace
}  // namespace tolami
