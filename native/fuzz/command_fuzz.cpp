// libFuzzer target: command names and argument JSON through the command dispatcher, against
// a fresh project folder with a sibling folder beside it, and links in the project that lead
// into the sibling (a folder, a file, a file by its absolute path), and inside (to a file, a
// folder, a loop), beside a dangling one and one to itself.
//
// Input: the command name, a line feed, then the argument JSON. In the JSON's strings "$P"
// stands for the project folder and "$S" for the sibling. Aborts when
// - anything outside the project folder changed (the sibling, or the folder holding both),
// - the project holds a new entry whose path the path rules refuse (a name cut short at a
//   NUL byte, a hidden temporary file left behind, a blocked name),
// - an entry changed that the arguments do not name (nor a folder above one they name, nor
//   where a link inside the project leads one of them),
// - or anything crashes (with the sanitizers: any memory error).
// Nothing reaches a browser or a server: PATH names an empty folder, and
// start_project_server runs with grants that admit no folder.
//
// Build and run (clang 16 or later):
//   cmake -S . -B build-fuzz -DTOLAMI_BUILD_APP=OFF -DTOLAMI_FUZZ=ON \
//         -DCMAKE_CXX_COMPILER=clang++-16
//   cmake --build build-fuzz -j2 --target command_fuzz
//   mkdir -p build-fuzz/command-corpus && cp native/fuzz/command_seeds/* build-fuzz/command-corpus/
//   build-fuzz/native/command_fuzz build-fuzz/command-corpus -dict=build-fuzz/native/command.dict \
//         -max_total_time=120 -max_len=512 -artifact_prefix=build-fuzz/ -print_final_stats=1
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "path_rules.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using Snapshot = std::map<std::string, std::string>;  // relative path -> content

fs::path g_root, g_project, g_sibling;
Snapshot g_fixture;  // the project before each command
Snapshot g_outside;
bool g_dirty = true;  // the last command changed the project
tolami::ServerStore g_store;

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "violation: %s: %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

void put(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void build_fixture() {
  std::error_code ignored;
  fs::remove_all(g_project, ignored);
  fs::remove_all(g_sibling, ignored);
  put(g_project / "index.html", "<h1>home</h1>");
  put(g_project / "css" / "style.css", "body{}");
  put(g_project / "js" / "app.js", "go()");
  put(g_project / "node_modules" / "lib.js", "blocked");
  put(g_project / ".hidden.html", "hidden");
  put(g_project / "notes.bin", "not a class file");
  put(g_sibling / "index.html", "outside");
  put(g_sibling / "style.css", "outside");
  fs::create_symlink("../sibling", g_project / "outside");
  fs::create_symlink("../sibling/style.css", g_project / "leak.css");
  // Absolute, to a file the fuzzer owns (never a file of the system, which a fault would
  // overwrite).
  fs::create_symlink(g_sibling / "index.html", g_project / "passwd.txt");
  fs::create_symlink("index.html", g_project / "alias.html");
  fs::create_symlink("../index.html", g_project / "css" / "home.html");
  fs::create_symlink("js", g_project / "scripts");
  fs::create_symlink(".", g_project / "loop");
  fs::create_symlink("spin.html", g_project / "spin.html");
  fs::create_symlink("nothing.html", g_project / "gone.html");
}

// Entries below `folder` (not following links) with their contents; `skip` is left out.
Snapshot snapshot(const fs::path& folder, const fs::path& skip) {
  Snapshot entries;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    std::string content = "<other>";
    if (it->is_symlink()) {
      content = "<link> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      content = "<folder>";
    } else if (it->is_regular_file()) {
      std::ifstream in(it->path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), {});
    }
    entries[it->path().lexically_relative(folder).string()] = content;
  }
  return entries;
}

// The project-relative paths the arguments name, with every folder above them: the only
// entries the command may change. A name with a NUL byte names no entry at all.
std::set<std::string> named_entries(const Json& args) {
  std::set<std::string> named;
  if (!args.is_object()) return named;
  const auto folder = args.find("folderPath");
  if (folder == args.end() || !folder->is_string()) return named;
  // folder_is_fenced has made sure the folder is the project or a folder inside it.
  const std::string base = folder->get<std::string>().substr(g_project.string().size());
  for (const char* key : {"filePath", "oldFilePath", "newFilePath"}) {
    const auto file = args.find(key);
    if (file == args.end() || !file->is_string()) continue;
    const std::string text = base + "/" + file->get<std::string>();
    if (text.find('\0') != std::string::npos) continue;
    // The name as given, and where the project's links lead it (by the standard library's
    // resolution, not the code under test's).
    std::error_code ignored;
    const fs::path real = fs::weakly_canonical(g_project / fs::path(text).relative_path(), ignored);
    for (fs::path path : {fs::path(text).relative_path().lexically_normal(),
                          real.lexically_relative(fs::weakly_canonical(g_project, ignored))}) {
      for (; !path.empty() && *path.begin() != ".."; path = path.parent_path()) {
        std::string name = path.string();
        while (name.ends_with('/')) name.pop_back();
        if (!name.empty()) named.insert(name);
      }
    }
  }
  return named;
}

void replace_all(std::string& text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Puts the fixture's folders into every string of the argument JSON.
void substitute(Json& value) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    replace_all(text, "$P", g_project.string());
    replace_all(text, "$S", g_sibling.string());
    value = text;
  } else if (value.is_structured()) {
    for (auto& item : value) substitute(item);
  }
}

// A folder argument is run only when it stays in the project (or holds a NUL byte right
// after the project's path): a command may rightly change any folder it is given.
bool folder_is_fenced(const Json& args) {
  if (!args.is_object()) return true;
  const auto folder = args.find("folderPath");
  if (folder == args.end() || !folder->is_string()) return true;
  const std::string text = folder->get<std::string>();
  const std::string project = g_project.string();
  if (text.compare(0, project.size(), project) != 0) return false;
  const std::string_view rest = std::string_view(text).substr(project.size());
  if (rest.empty()) return true;
  if (rest.front() != '/' && rest.front() != '\0') return false;
  // A blocked folder may be a project of its own (its name is never tested), but then the
  // files written into it would read as blocked paths of this project.
  return rest.find("..") == std::string_view::npos &&
         !tolami::is_blocked_project_path(std::string(rest));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/command-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  g_root = pattern;
  g_project = g_root / "project";
  g_sibling = g_root / "sibling";
  setenv("PATH", (g_root / "no-programs").c_str(), 1);
  build_fixture();
  g_fixture = snapshot(g_project, {});
  g_outside = snapshot(g_root, g_project);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t feed = input.find('\n');
  if (feed == std::string_view::npos) return -1;
  const std::string name(input.substr(0, feed));
  Json args = Json::parse(input.substr(feed + 1), nullptr, false);
  if (args.is_discarded()) return -1;
  substitute(args);
  if (!folder_is_fenced(args)) return -1;

  if (g_dirty) build_fixture();
  if (name == "start_project_server") {
    (void)tolami::dispatch_command(name, args, g_store, tolami::FolderGrants{});
  } else {
    (void)tolami::dispatch_command(name, args, g_store);
  }

  if (snapshot(g_root, g_project) != g_outside) fail("changed outside the project", input);
  const Snapshot after = snapshot(g_project, {});
  g_dirty = after != g_fixture;
  if (!g_dirty) return 0;
  const std::set<std::string> named = named_entries(args);
  std::set<std::string> changed;
  for (const auto& [path, content] : after) {
    const auto before = g_fixture.find(path);
    if (before == g_fixture.end()) {
      if (tolami::is_blocked_project_path(path)) fail("created a blocked name", path);
      if (content != "<folder>" && !tolami::is_allowed_editable_file(path)) {
        fail("created a file of a refused type", path);
      }
    }
    if (before == g_fixture.end() || before->second != content) changed.insert(path);
  }
  for (const auto& [path, content] : g_fixture) {
    if (!after.contains(path)) changed.insert(path);
  }
  for (const std::string& path : changed) {
    if (!named.contains(path)) fail("changed an entry the arguments do not name", path);
  }
  return 0;
}
