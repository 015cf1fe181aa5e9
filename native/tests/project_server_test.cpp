/*
 * Runs the project server inside the test process, on a temporary folder, and talks to it over
 * loopback sockets, comparing most answers as whole responses byte for byte. The fixture puts a
 * stub opener alone on the PATH; its log shows which addresses were opened and also tells a test
 * when the opener has run. A typical test writes files, calls start for a port and passes raw
 * request text to fetch. The store is shared by starting, stopping and opening addresses, and
 * teardown stops whatever it still holds. Work that needs lower rights or limits runs in a forked
 * child that reports back as text.
 */
#include "project_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "browser_opener.h"
#include "server_connection.h"

namespace tolami {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `done` until it holds or `limit` passes; the limit only keeps a broken build from
// hanging, it is not what the tests measure.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
  // The steady clock is used so that a change of the system time can neither stretch the wait nor
  // cut it short.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look after the deadline catches a condition that came true during the final sleep. It
  // also means that the condition is checked at least once, even with a limit of zero.
  return done();
}

void set_timeout(int fd, std::chrono::milliseconds limit) {
  // The limit is split because the microsecond field must stay below one million: 5300 ms becomes
  // 5 s and 300,000 microseconds.
  timeval value{};
  value.tv_sec = static_cast<time_t>(limit.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

UniqueFd connect_to(std::uint16_t port) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // Connecting succeeds as soon as the kernel has queued the connection for the listener, so a
  // valid descriptor does not prove that the server has accepted it. On failure an empty
  // descriptor is returned, which callers detect with valid().
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  // The limits are set after connecting, so they bound only the later sends and receives. Without
  // them a server that never answers would hang the whole test run.
  set_timeout(fd.get(), 5000ms);
  return fd;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A send may take only part of the bytes, hence the loop. The flag turns a connection closed
    // by the other side into an error return; otherwise the signal for a broken pipe would end the
    // test process, and the server with it.
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

// Everything the server sends until it closes (or the 5 s client timeout).
std::string read_all(int fd) {
  std::string received;
  char buffer[65536];
  for (;;) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    // A close, a reset and a timeout all end the loop, and what had arrived by then is returned.
    // An answer that was cut off therefore shows up as a difference in the comparison. The loop
    // relies on the server closing after each response.
    if (got <= 0) return received;
    received.append(buffer, static_cast<size_t>(got));
  }
}

// What a child process that has given up root (user and group "nobody": root reads
// everything and passes every limit) made of `body`, and how it ended: its exit status is 0
// when `body` returned (`body` may _exit with a status of its own), 3 when it could not give
// up root, 5 when `body` threw.
struct ChildRun {
  // The starting value does not read as a normal exit, so when no pipe or child could be made, the
  // callers' check of the status fails instead of passing on empty output.
  int status = -1;
  std::string output;
};

ChildRun run_as_nobody(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(pipe_fds[0]);
    // The group has to be given up first: once the user is no longer root, the process may not
    // change its group any more. A process that was not root to begin with keeps its user.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string output;
    try {
      output = body();
    } catch (...) {
      _exit(5);
    }
    if (::write(pipe_fds[1], output.data(), output.size()) < 0) _exit(6);
    // Leaving with _exit skips destructors, exit handlers and the rest of the test run, all of
    // which belong to the parent. A normal return would carry on running tests in the child and
    // remove the parent's folder.
    _exit(0);
  }
  // The parent must close its own copy of the writing end. While one stays open, the read loop
  // below never sees the end of the data.
  close(pipe_fds[1]);
  ChildRun run;
  char buffer[4096];
  // The output is read to its end before the child is waited for. The other way round, output
  // larger than the pipe can hold would block the child while the parent waits for it.
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  // Waiting also collects the child, so it does not linger as a zombie of this process.
  waitpid(child, &run.status, 0);
  return run;
}

std::string fetch(std::uint16_t port, std::string_view request) {
  UniqueFd fd = connect_to(port);
  if (!fd.valid()) return "<connect failed>";
  // Whether everything was sent is not checked here. The answer that comes back, even an empty
  // one, is what the caller compares.
  send_all(fd.get(), request);
  return read_all(fd.get());
}

// The temporary descriptor lasts only for this expression, so the server sees a client that
// connects and leaves without a word.
bool accepts_connections(std::uint16_t port) { return connect_to(port).valid(); }

// A response's exact bytes: `extra` holds the header lines between the type and the cache
// rule.
std::string response(int status, std::string_view reason, std::string_view type,
                     std::string_view body, bool with_body = true, std::string_view extra = {}) {
  // The length is counted from the body even when the body is left out, as an answer to HEAD must
  // announce it: the index page gives Content-Length 13 with or without its 13 bytes.
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
                     "\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nContent-Type: " + std::string(type) + "\r\n" + std::string(extra) +
                     "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";
  if (with_body) text += body;
  return text;
}

// A whole file's answer, which says that ranges of it may be asked for.
std::string file_response(std::string_view type, std::string_view body, bool with_body = true) {
  return response(200, "OK", type, body, with_body, "Accept-Ranges: bytes\r\n");
}

// The answer to a range: `part` of a file of `size` bytes, from byte `first`.
std::string part_response(std::string_view type, std::string_view part, std::size_t first,
                          std::size_t size) {
  // The last position is inclusive: "klm" from byte 10 of a 26-byte file gives bytes 10-12/26. The
  // part must hold at least one byte, since an empty one has no last position to name.
  return response(206, "Partial Content", type, part, true,
                  "Content-Range: bytes " + std::to_string(first) + "-" +
                      std::to_string(first + part.size() - 1) + "/" + std::to_string(size) +
                      "\r\nAccept-Ranges: bytes\r\n");
}

constexpr std::string_view kPlain = "text/plain; charset=utf-8";
constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kOnlyGet = "GET 요청만 사용할 수 있습니다.";
// Several refusals share status 403, so only the message shows which rule refused a request: a
// path leading out, a name or type that is not admitted, or a foreign Host line.
constexpr std::string_view kOutside = "폴더 밖의 파일은 열 수 없습니다.";
constexpr std::string_view kClassOnly = "수업용 웹 파일만 열 수 있습니다.";
constexpr std::string_view kNotFound = "파일을 찾을 수 없습니다.";
constexpr std::string_view kUnreadable = "파일을 읽을 수 없습니다.";
constexpr std::string_view kForeignHost = "localhost 주소로만 열 수 있습니다.";

const std::string kIndex = "<h1>home</h1>";
const std::string kSubIndex = "<p>sub</p>";
// The length is passed because the content holds zero bytes. Built from the literal alone, the
// string would end at the first of them, and the test would no longer show that binary bodies
// arrive whole.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

std::string not_found_page(bool with_body = true) {
  return response(404, "Not Found", kPlain, kNotFound, with_body);
}
std::string outside_page() { return response(403, "Forbidden", kPlain, kOutside); }
std::string class_only_page() { return response(403, "Forbidden", kPlain, kClassOnly); }
std::string only_get_page() { return response(405, "Method Not Allowed", kPlain, kOnlyGet); }

// Ports of the listening TCP sockets this process holds right now.
std::set<std::uint16_t> listening_ports() {
  std::set<std::uint16_t> ports;
  // Each entry here is named after an open descriptor's number. The server runs in this same
  // process, so its listener appears among them.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    int listening = 0;
    socklen_t size = sizeof listening;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // The option can only be read from a socket, so files, pipes and the descriptor used for this
    // very scan drop out at the first test. Connected sockets drop out because they are not
    // listening.
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        address.sin_family == AF_INET) {
      ports.insert(ntohs(address.sin_port));
    }
  }
  return ports;
}

// Makes the server's accept fail, as a broken listener would, so that its thread ends.
void break_listener(std::uint16_t port) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    int listening = 0;
    socklen_t size = sizeof listening;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
      // The socket is shut down but not closed: that makes accept return an error while the
      // descriptor stays with its owner. Closing it from here would free the number for reuse, and
      // the owner's own close could then hit an unrelated file.
      shutdown(fd, SHUT_RDWR);
    }
  }
}

// Children of this process that have exited but were never collected.
std::vector<int> zombie_children() {
  std::vector<int> zombies;
  const std::string self = std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only entries made up of digits are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat_file(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
    // The second field is the program's name in parentheses, and the name may itself contain
    // spaces or parentheses. Searching from the end finds the true closing one: "42 (a) b) Z 7"
    // leaves "Z 7", the state and the parent. A process that has gone in the meantime gives no
    // text and is skipped.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state, parent;
    fields >> state >> parent;
    if (state == "Z" && parent == self) zombies.push_back(std::stoi(name));
  }
  return zombies;
}

class ProjectServerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "project-server-XXXXXX").string();
    // The call replaces the trailing X letters in place with a unique name, so it needs the
    // string's own writable buffer, and the path may be used only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    project_ = root_ / "project";
    fs::create_directories(project_);
    write("index.html", kIndex);

    // Every test runs with a PATH that holds only a stub opener, so no real browser can
    // start; the stub records how it was called.
    bin_ = root_ / "bin";
    fs::create_directories(bin_);
    opened_log_ = root_ / "opened.txt";
    const fs::path stub = bin_ / "xdg-open";
    // The stub logs the number of arguments and the first one, so "1|" before an address proves
    // that it arrived as a single argument. It names its shell by full path and relies on printf
    // being built into that shell, since the PATH will hold nothing else.
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << opened_log_.string()
                        << "'\n";
    // A newly written file has no execute permission, and without it the stub could not be
    // started.
    fs::permissions(stub, fs::perms::owner_all);
    // The PATH belongs to the whole process, so the old value is kept here and teardown puts it
    // back for the tests that follow.
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    setenv("PATH", bin_.c_str(), 1);
  }

  void TearDown() override {
    (void)stop_existing_server(store_);
    setenv("PATH", saved_path_.c_str(), 1);
    // With an error code the removal reports trouble instead of throwing, so a folder that cannot
    // be removed does not fail the test.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void write(const std::string& relative, std::string_view content) {
    const fs::path path = project_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // Each line is one run of the stub. Before the first run there is no log, the stream fails to
  // open, and the list is simply empty.
  std::vector<std::string> opened() const {
    std::vector<std::string> lines;
    std::ifstream log(opened_log_);
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }

  // Starts a server for the project and waits until the stub opener has run, so that no
  // opener outlives the test's folder.
  std::uint16_t start(ServerOptions options = {}) {
    // The runs are counted before starting, so the wait below works just as well for a second
    // server in the same test, when the log already has lines.
    const size_t runs = opened().size();
    auto started = start_project_server(project_.string(), store_, options);
    // The fatal form of this check cannot be used in a function that returns a value. After a
    // failed start the test goes on with port 0.
    EXPECT_TRUE(started.has_value()) << started.error();
    EXPECT_TRUE(wait_until([&] { return opened().size() > runs; }));
    return started ? started->port : 0;
  }

  fs::path root_, project_, bin_, opened_log_;
  std::string saved_path_;
  ServerStore store_;
};

// --- request handling --------------------------------------------------------------------

struct RequestCase {
  const char* name;
  std::string request;
  std::string expected;
};

TEST_F(ProjectServerTest, AnswersEachRequestWithExactResponseBytes) {
  // Most of these files serve one case each. node_modules/lib.js and notes.bin really exist, so
  // their refusal must come from the rules on names and types. The name with the three bytes EF BF
  // BD holds the replacement character, which is what a byte that is not valid UTF-8 has to turn
  // into.
  write("sub/index.html", kSubIndex);
  write("a b.html", "space");
  write("%zz.html", "literal");
  write("a+b.html", "plus");
  write("Page.HTML", "upper");
  write("style.css", "body{}");
  write("app.js", "go()");
  write("pic.png", kPng);
  write("caf\xEF\xBF\xBD.html", "replaced");
  write("node_modules/lib.js", "blocked");
  write("notes.bin", "binary");
  // A folder whose name looks like a page passes the rules on names, so the request gets as far as
  // the disk and must be answered as not found.
  fs::create_directories(project_ / "folder.html");
  const std::uint16_t port = start();

  const std::string index = file_response(kHtml, kIndex);
  // Requests are sent exactly as written. Paths are decoded once: %252e%252e becomes the plain
  // name %2e%2e, which is not found, while %2e%2e becomes a parent step and is refused, even where
  // it would end inside the folder. Extra leading slashes are dropped, but an encoded one is
  // refused. A folder is served through its index only when the path ends in a slash.
  const RequestCase cases[] = {
      {"root", "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n", index},
      {"query dropped", "GET /?x=1 HTTP/1.1\r\n\r\n", index},
      {"leading slashes", "GET //index.html HTTP/1.1\r\n\r\n", index},
      {"current folder step", "GET /./index.html HTTP/1.1\r\n\r\n", index},
      {"folder with slash", "GET /sub/ HTTP/1.1\r\n\r\n", file_response(kHtml, kSubIndex)},
      {"folder without slash", "GET /sub HTTP/1.1\r\n\r\n", class_only_page()},
      {"encoded space", "GET /a%20b.html HTTP/1.1\r\n\r\n", file_response(kHtml, "space")},
      {"bad escape literal", "GET /%zz.html HTTP/1.1\r\n\r\n", file_response(kHtml, "literal")},
      {"plus stays", "GET /a+b.html HTTP/1.1\r\n\r\n", file_response(kHtml, "plus")},
      {"decoded once", "GET /%252e%252e/x.html HTTP/1.1\r\n\r\n", not_found_page()},
      {"invalid utf-8 replaced", "GET /caf%FF.html HTTP/1.1\r\n\r\n",
       file_response(kHtml, "replaced")},
      {"truncated sequence is one replacement", "GET /caf%E2%82.html HTTP/1.1\r\n\r\n",
       file_response(kHtml, "replaced")},
      {"parent step", "GET /../x.html HTTP/1.1\r\n\r\n", outside_page()},
      {"encoded parent", "GET /%2e%2e/x.html HTTP/1.1\r\n\r\n", outside_page()},
      {"inner parent", "GET /sub/%2E%2E/index.html HTTP/1.1\r\n\r\n", outside_page()},
      {"encoded leading slash", "GET /%2Fetc/x.html HTTP/1.1\r\n\r\n", outside_page()},
      {"blocked folder", "GET /node_modules/lib.js HTTP/1.1\r\n\r\n", class_only_page()},
      {"hidden name", "GET /.env.js HTTP/1.1\r\n\r\n", class_only_page()},
      {"type not admitted", "GET /notes.bin HTTP/1.1\r\n\r\n", class_only_page()},
      {"hash is not special", "GET /index.html#top HTTP/1.1\r\n\r\n", class_only_page()},
      {"missing file", "GET /missing.html HTTP/1.1\r\n\r\n", not_found_page()},
      {"folder named like a file", "GET /folder.html HTTP/1.1\r\n\r\n", not_found_page()},
      {"nul byte does not cut the name", "GET /index.html%00.png HTTP/1.1\r\n\r\n",
       not_found_page()},
      {"upper-case extension", "GET /Page.HTML HTTP/1.1\r\n\r\n", file_response(kHtml, "upper")},
      {"css", "GET /style.css HTTP/1.1\r\n\r\n",
       file_response("text/css; charset=utf-8", "body{}")},
      {"js with bare line feeds", "GET /app.js HTTP/1.1\nHost: localhost\n\n",
       file_response("application/javascript; charset=utf-8", "go()")},
      {"binary body", "GET /pic.png HTTP/1.1\r\n\r\n", file_response("image/png", kPng)},
      {"no protocol version", "GET /style.css\r\n\r\n",
       file_response("text/css; charset=utf-8", "body{}")},
      {"only the method", "GET\r\n\r\n", index},
      {"leading white space", "  GET / HTTP/1.1\r\n\r\n", index},
      {"unicode white space separates", "GET\xC2\xA0/style.css HTTP/1.1\r\n\r\n",
       file_response("text/css; charset=utf-8", "body{}")},
      {"lower-case method", "get / HTTP/1.1\r\n\r\n", only_get_page()},
      {"post", "POST /index.html HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", only_get_page()},
      {"empty request line", "\r\nGET / HTTP/1.1\r\n\r\n", only_get_page()},
      {"head", "HEAD /index.html HTTP/1.1\r\n\r\n", file_response(kHtml, kIndex, false)},
      {"head of missing file", "HEAD /missing.html HTTP/1.1\r\n\r\n", not_found_page(false)},
  };
  for (const RequestCase& c : cases) {
    EXPECT_EQ(fetch(port, c.request), c.expected) << "case: " << c.name;
  }
}

TEST_F(ProjectServerTest, ErrorPagesCarryTheByteLengthOfTheirMessage) {
  // The lengths are written out as numbers because response() would compute them the same way for
  // any text. They count bytes, not characters, and a Korean syllable takes three: the message for
  // a wrong method has 19 characters, 11 of them syllables, which makes 8 + 33 = 41.
  const struct {
    std::string request;
    std::string status_line;
    std::string length;
  } cases[] = {
      {"PUT / HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "Content-Length: 41"},
      {"GET /../a.html HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden", "Content-Length: 45"},
      {"GET /a.exe HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden", "Content-Length: 45"},
      {"GET /none.css HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Content-Length: 34"},
      {"GET / HTTP/1.1\r\nRange: bytes=99-\r\n\r\n", "HTTP/1.1 416 Range Not Satisfiable",
       "Content-Length: 43"},
  };
  const std::uint16_t port = start();
  for (const auto& c : cases) {
    const std::string answer = fetch(port, c.request);
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.status_line) << c.request;
    // The line ends on both sides make the match exact, so that a length of 41 is not found inside
    // one of 410.
    EXPECT_NE(answer.find("\r\n" + c.length + "\r\n"), std::string::npos) << answer;
  }
}

TEST_F(ProjectServerTest, RequestArrivingAfterConnectIsAnswered) {
  const std::uint16_t port = start();
  UniqueFd client = connect_to(port);
  ASSERT_TRUE(client.valid());
  // The pause gives the server time to accept the connection before there is anything to read. It
  // has to wait for the request, not take the silence for an empty one.
  std::this_thread::sleep_for(150ms);
  send_all(client.get(), "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(read_all(client.get()), file_response(kHtml, kIndex));
}

TEST_F(ProjectServerTest, LargeFileReachesASlowReaderWhole) {
  std::string big(6 << 20, '\0');
  // The letters repeat every 26 bytes, so a block that is lost, doubled or moved by a power of two
  // breaks the pattern and shows in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  write("big.txt", big);
  const std::uint16_t port = start();
  UniqueFd client = connect_to(port);
  send_all(client.get(), "GET /big.txt HTTP/1.1\r\n\r\n");
  std::this_thread::sleep_for(300ms);  // let the server fill the send buffer first
  // Comparing with == inside a plain truth check keeps a failure from printing two texts of 6 MiB
  // each.
  EXPECT_TRUE(read_all(client.get()) == file_response(kPlain, big))
      << "the 6 MiB body arrived cut short or altered";
}

// The socket twin of the host table in request_routing_test.cpp, with the server's real
// port, and the ways a Host line could hide from a server that read only part of the head.
TEST_F(ProjectServerTest, AnswersOnlyRequestsForHostNamesOfThisComputer) {
  const std::uint16_t port = start();
  const std::string own_port = std::to_string(port);
  const std::string index = file_response(kHtml, kIndex);
  const std::string foreign = response(403, "Forbidden", kPlain, kForeignHost);
  const std::string after_long_query = std::string(8000, 'q');
  // A request with no Host line is served, and a Host line must name this computer. The name
  // 127.0.0.1.evil.example begins with a permitted address, so comparing only the start of the
  // name would let it through.
  const struct {
    std::string request;
    std::string expected;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: localhost:" + own_port + "\r\n\r\n", index},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + own_port + "\r\n\r\n", index},
      {"GET / HTTP/1.1\r\nHost: [::1]:" + own_port + "\r\n\r\n", index},
      {"GET / HTTP/1.0\r\n\r\n", index},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1.evil.example:" + own_port + "\r\n\r\n", foreign},
      {"GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", foreign},
      {"HEAD / HTTP/1.1\r\nHost: evil.example\r\n\r\n",
       response(403, "Forbidden", kPlain, kForeignHost, false)},
      // Past the first read: a long query, then the Host line.
      {"GET /?" + after_long_query + " HTTP/1.1\r\nHost: evil.example\r\n\r\n", foreign},
      // A head too long to read to its end cannot show that it has no foreign Host line.
      {"GET /?" + std::string(2 << 20, 'q') + " HTTP/1.1\r\nHost: evil.example\r\n\r\n", foreign},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fetch(port, c.request), c.expected) << c.request.substr(0, 80);
  }
}

TEST_F(ProjectServerTest, HostLineArrivingInALaterPieceIsChecked) {
  const std::uint16_t port = start();
  UniqueFd client = connect_to(port);
  ASSERT_TRUE(client.valid());
  // This piece ends after a complete request line but without the blank line that closes the head.
  // A server that answered now would serve the page before seeing the foreign name.
  send_all(client.get(), "GET / HTTP/1.1\r\n");
  std::this_thread::sleep_for(100ms);
  send_all(client.get(), "Host: evil.example\r\n\r\n");
  EXPECT_EQ(read_all(client.get()), response(403, "Forbidden", kPlain, kForeignHost));
}

TEST_F(ProjectServerTest, RequestLongerThanOneReadStillGetsItsResponse) {
  const std::uint16_t port = start();
  const std::string request =
      "GET / HTTP/1.1\r\nCookie: " + std::string(64 * 1024, 'c') + "\r\n\r\n";
  // Closing a socket while received bytes are still unread makes the kernel send a reset, which
  // can destroy a response the client has not read yet. Whether that happens depends on timing, so
  // the request is repeated.
  for (int round = 0; round < 5; ++round) {
    EXPECT_EQ(fetch(port, request), file_response(kHtml, kIndex)) << "round " << round;
  }
}

TEST_F(ProjectServerTest, SilentClientHoldsTheServerOnlyUntilTheTimeout) {
  // The short timeout lets the silent connection expire within the test, well before the client's
  // own limit of 5 s.
  const std::uint16_t port = start(ServerOptions{.connection_timeout = 300ms});
  UniqueFd silent = connect_to(port);
  ASSERT_TRUE(silent.valid());
  std::this_thread::sleep_for(50ms);  // accepted first
  EXPECT_EQ(fetch(port, "GET / HTTP/1.1\r\n\r\n"), file_response(kHtml, kIndex));
  EXPECT_EQ(read_all(silent.get()), "") << "the silent connection is closed unanswered";
}

TEST_F(ProjectServerTest, SilentClientsDoNotHoldTheOthers) {
  // With a timeout far beyond the test client's own 5 s, a server that waited for the silent
  // connections first could not answer the request in time.
  const std::uint16_t port = start(ServerOptions{.connection_timeout = 30s});
  // The vector keeps the descriptors open through all the rounds. Were they closed, the server
  // would see clients that had left and not clients that stay silent.
  std::vector<UniqueFd> silent;
  for (int i = 0; i < 3; ++i) {
    silent.push_back(connect_to(port));
    ASSERT_TRUE(silent.back().valid());
  }
  std::this_thread::sleep_for(50ms);  // accepted first
  for (int round = 0; round < 3; ++round) {
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch(port, "GET / HTTP/1.1\r\n\r\n"), file_response(kHtml, kIndex))
        << "round " << round;
    EXPECT_LT(std::chrono::steady_clock::now() - began, 3s)
        << "answered only after a silent client's default timeout would have passed";
  }
  // The silent clients still get their answer once they speak.
  send_all(silent[1].get(), "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(read_all(silent[1].get()), file_response(kHtml, kIndex));
}

TEST_F(ProjectServerTest, ClientThatLeavesDoesNotEndTheServer) {
  // The file is far larger than the sockets can be expected to buffer, so the server should still
  // be writing when the client below leaves after a single byte.
  write("big.txt", std::string(16 << 20, 'x'));
  const std::uint16_t port = start();
  // Lingering for zero seconds makes a close send a reset and drop what is queued, in place of the
  // usual orderly ending.
  const linger reset{1, 0};
  for (int round = 0; round < 3; ++round) {
    // Gone with a reset before the response is written...
    UniqueFd early = connect_to(port);
    send_all(early.get(), "GET / HTTP/1.1\r\n\r\n");
    setsockopt(early.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    early = UniqueFd();
    // ...and while it is being written.
    UniqueFd midway = connect_to(port);
    send_all(midway.get(), "GET /big.txt HTTP/1.1\r\n\r\n");
    char first;
    // Receiving one byte proves that the response has begun. The connection is then reset when the
    // variable goes out of scope at the end of the round.
    ASSERT_EQ(recv(midway.get(), &first, 1, 0), 1);
    setsockopt(midway.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  // The server shares this process, so a signal raised by writing to a closed connection would
  // have ended the test run before this line.
  EXPECT_EQ(fetch(port, "GET / HTTP/1.1\r\n\r\n"), file_response(kHtml, kIndex));
}

// --- links ---------------------------------------------------------------------------------

// The hostile project: links that lead out of the folder to the pupil's own files and to the
// system's, beside links that stay inside. Only the inside ones are served.
TEST_F(ProjectServerTest, ServesLinksThatStayInsideAndRefusesThoseThatLeadOut) {
  fs::create_directories(root_ / "home" / "photos");
  std::ofstream(root_ / "home" / "diary.txt") << "my diary";
  std::ofstream(root_ / "home" / "photos" / "me.png") << "photo";
  write("img/cat.png", kPng);
  write("sub/page.html", kSubIndex);
  fs::create_directory_symlink("../home", project_ / "outside");
  fs::create_symlink("../home/diary.txt", project_ / "secret.txt");
  fs::create_symlink("/etc/passwd", project_ / "passwd.txt");
  // This path names the environment of whichever process opens it, so a server that followed the
  // link would hand out its own.
  fs::create_symlink("/proc/self/environ", project_ / "environ.txt");
  fs::create_symlink((project_ / "index.html").string(), project_ / "absolute.html");
  // A request through this link can come back into the project, as /up/project/index.html does. It
  // is still refused: every step of the way must stay inside, not just the end.
  fs::create_directory_symlink("..", project_ / "up");
  fs::create_symlink("index.html", project_ / "alias.html");
  fs::create_symlink("../index.html", project_ / "sub" / "home.html");
  fs::create_directory_symlink("img", project_ / "pics");
  fs::create_directory_symlink(".", project_ / "loop");
  fs::create_symlink("spin.html", project_ / "spin.html");
  fs::create_symlink("nothing.html", project_ / "gone.html");
  // The links are made before the server starts, but each request is resolved on its own, so one
  // server answers the whole table.
  const std::uint16_t port = start();

  const std::string outside = outside_page();
  const RequestCase cases[] = {
      {"link to a file outside", "GET /secret.txt HTTP/1.1\r\n\r\n", outside},
      {"through a link to a folder outside", "GET /outside/diary.txt HTTP/1.1\r\n\r\n", outside},
      {"deeper through it", "GET /outside/photos/me.png HTTP/1.1\r\n\r\n", outside},
      {"the system's password file", "GET /passwd.txt HTTP/1.1\r\n\r\n", outside},
      {"the server's environment", "GET /environ.txt HTTP/1.1\r\n\r\n", outside},
      {"up and back in", "GET /up/project/index.html HTTP/1.1\r\n\r\n", outside},
      {"absolute link to a file inside", "GET /absolute.html HTTP/1.1\r\n\r\n", outside},
      {"head through a link out", "HEAD /secret.txt HTTP/1.1\r\n\r\n",
       response(403, "Forbidden", kPlain, kOutside, false)},
      {"range through a link out", "GET /secret.txt HTTP/1.1\r\nRange: bytes=0-1\r\n\r\n", outside},
      {"link to a file inside", "GET /alias.html HTTP/1.1\r\n\r\n", file_response(kHtml, kIndex)},
      {"link up to a file inside", "GET /sub/home.html HTTP/1.1\r\n\r\n",
       file_response(kHtml, kIndex)},
      {"link to a folder inside", "GET /pics/cat.png HTTP/1.1\r\n\r\n",
       file_response("image/png", kPng)},
      {"a loop inside", "GET /loop/loop/sub/page.html HTTP/1.1\r\n\r\n",
       file_response(kHtml, kSubIndex)},
      {"a link to itself", "GET /spin.html HTTP/1.1\r\n\r\n", not_found_page()},
      {"a dangling link", "GET /gone.html HTTP/1.1\r\n\r\n", not_found_page()},
  };
  for (const RequestCase& c : cases) {
    EXPECT_EQ(fetch(port, c.request), c.expected) << "case: " << c.name;
  }
}

TEST_F(ProjectServerTest, StartRefusesAnIndexThatLeadsOutOfTheFolder) {
  std::ofstream(root_ / "elsewhere.html") << "not the project's";
  fs::remove(project_ / "index.html");
  // The target exists and is a proper page, so a mere check that index.html can be opened would
  // pass. The start has to refuse with the same message as for a folder that has no index at all.
  fs::create_symlink("../elsewhere.html", project_ / "index.html");
  auto started = start_project_server(project_.string(), store_);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "선택한 폴더 안에 index.html 파일이 없습니다.");
  EXPECT_TRUE(opened().empty());
}

// A file the server may not read, answered by a server that runs as another user than the
// file's owner (root reads everything): in a child that has given up root, over a socket pair.
TEST_F(ProjectServerTest, UnreadableFileIsAnsweredWith500) {
  write("locked.html", "secret");
  fs::permissions(project_ / "locked.html", fs::perms::none);
  // The temporary folder is open only to its owner when made. The other user needs to pass through
  // it and the project to reach the page; otherwise the test would measure the folder's
  // permissions and not the file's. When the tests run as an ordinary user, the child remains the
  // owner, and the mode set above shuts the owner out as well.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(project_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const ChildRun run = run_as_nobody([&] {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) _exit(4);
    const std::string request = "GET /locked.html HTTP/1.1\r\n\r\n";
    if (::write(pair[0], request.data(), request.size()) < 0) _exit(5);
    // Ending the sending side tells the handler that no more of the request will come.
    shutdown(pair[0], SHUT_WR);
    // The handler is called directly, so the child needs no server thread. The descriptor is
    // handed over to it, and this works in one thread because the short answer fits in the
    // socket's buffer until it is read on the next line.
    handle_connection(UniqueFd(pair[1]), project_.string());
    return read_all(pair[0]);
  });
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
      << "child status " << run.status;
  const std::string& answer = run.output;
  EXPECT_EQ(answer, response(500, "Internal Server Error", kPlain, kUnreadable));
}

// --- ranges --------------------------------------------------------------------------------

TEST_F(ProjectServerTest, AnswersASingleByteRangeAndServesAnythingElseWhole) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  write("letters.txt", letters);
  write("empty.txt", "");
  const std::uint16_t port = start();
  // The range lines passed in bring their own line ends; the last one added here is the blank line
  // that closes the head.
  const auto asking = [](std::string_view range_lines, std::string_view path = "letters.txt") {
    return "GET /" + std::string(path) + " HTTP/1.1\r\nHost: localhost\r\n" +
           std::string(range_lines) + "\r\n";
  };
  const std::string whole = file_response(kPlain, letters);
  const std::string unsatisfiable =
      response(416, "Range Not Satisfiable", kPlain, "요청한 부분이 파일에 없습니다.", true,
               "Content-Range: bytes */26\r\n");
  // With 26 bytes, the suffix -3 means bytes 23 to 25, and 24-99 is cut to 24-25. A well-formed
  // range that starts at or past the end gets 416 with the file's size, while a malformed,
  // multiple or conditional one is ignored and the whole file is sent. Numbers too long for 64
  // bits must count as very large and not wrap round. An empty file refuses 0- but answers -5 with
  // its empty whole.
  const RequestCase cases[] = {
      {"first bytes", asking("Range: bytes=0-3\r\n"), part_response(kPlain, "abcd", 0, 26)},
      {"middle", asking("Range: bytes=10-12\r\n"), part_response(kPlain, "klm", 10, 26)},
      {"one byte", asking("Range: bytes=25-25\r\n"), part_response(kPlain, "z", 25, 26)},
      {"suffix", asking("Range: bytes=-3\r\n"), part_response(kPlain, "xyz", 23, 26)},
      {"suffix longer than the file", asking("Range: bytes=-100\r\n"),
       part_response(kPlain, letters, 0, 26)},
      {"open-ended", asking("Range: bytes=20-\r\n"), part_response(kPlain, "uvwxyz", 20, 26)},
      {"from the start", asking("Range: bytes=0-\r\n"), part_response(kPlain, letters, 0, 26)},
      {"last past the end", asking("Range: bytes=24-99\r\n"), part_response(kPlain, "yz", 24, 26)},
      {"huge last", asking("Range: bytes=24-99999999999999999999999\r\n"),
       part_response(kPlain, "yz", 24, 26)},
      {"names and unit in any case", asking("RANGE: Bytes=0-0\r\n"),
       part_response(kPlain, "a", 0, 26)},
      {"spaces around the value", asking("Range:   bytes=1-1  \r\n"),
       part_response(kPlain, "b", 1, 26)},
      {"starts at the end", asking("Range: bytes=26-\r\n"), unsatisfiable},
      {"past the end", asking("Range: bytes=99-100\r\n"), unsatisfiable},
      {"huge start", asking("Range: bytes=99999999999999999999999-\r\n"), unsatisfiable},
      {"the last no bytes", asking("Range: bytes=-0\r\n"), unsatisfiable},
      {"last before first", asking("Range: bytes=5-2\r\n"), whole},
      {"not numbers", asking("Range: bytes=abc\r\n"), whole},
      {"two dashes", asking("Range: bytes=--3\r\n"), whole},
      {"no equals sign", asking("Range: bytes 0-3\r\n"), whole},
      {"another unit", asking("Range: items=0-3\r\n"), whole},
      {"empty", asking("Range: bytes=\r\n"), whole},
      {"several ranges", asking("Range: bytes=0-1,4-5\r\n"), whole},
      {"two range lines", asking("Range: bytes=0-1\r\nRange: bytes=4-5\r\n"), whole},
      {"with If-Range", asking("Range: bytes=0-1\r\nIf-Range: \"x\"\r\n"), whole},
      {"head ignores the range", "HEAD /letters.txt HTTP/1.1\r\nRange: bytes=0-1\r\n\r\n",
       file_response(kPlain, letters, false)},
      {"missing file", asking("Range: bytes=0-1\r\n", "none.txt"), not_found_page()},
      {"empty file, from a byte", asking("Range: bytes=0-\r\n", "empty.txt"),
       response(416, "Range Not Satisfiable", kPlain, "요청한 부분이 파일에 없습니다.", true,
                "Content-Range: bytes */0\r\n")},
      {"empty file, its last bytes", asking("Range: bytes=-5\r\n", "empty.txt"),
       file_response(kPlain, "")},
  };
  for (const RequestCase& c : cases) {
    EXPECT_EQ(fetch(port, c.request), c.expected) << "case: " << c.name;
  }
}

// A range deep in a big file spans several reads of the file: every byte must be the file's.
TEST_F(ProjectServerTest, RangeOfABigFileIsStreamedExactly) {
  std::string big(6 << 20, '\0');
  // The values repeat every 251 bytes, a prime, so a block read from a wrong offset that is a
  // multiple of a power of two below that cycle's length in blocks does not happen to look right.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  write("movie.mp4", big);
  const std::uint16_t port = start();
  // Neither end falls on a round block boundary. Both ends are inclusive, so the part has
  // 4,500,000 - 1,000,003 + 1 = 3,499,998 bytes.
  const size_t first = 1'000'003;
  const size_t last = 4'500'000;
  EXPECT_TRUE(fetch(port, "GET /movie.mp4 HTTP/1.1\r\nRange: bytes=" + std::to_string(first) + "-" +
                              std::to_string(last) + "\r\n\r\n") ==
              part_response("video/mp4", std::string_view(big).substr(first, last - first + 1),
                            first, big.size()))
      << "the part arrived altered or cut short";
}

// --- lifecycle ---------------------------------------------------------------------------

TEST_F(ProjectServerTest, StartServesTheFolderAndOpensTheBrowserAtItsUrl) {
  // The server is started directly because the test needs the whole result, and start() hands back
  // only the port.
  auto started = start_project_server(project_.string(), store_);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(started->url, "http://localhost:" + std::to_string(started->port) + "/index.html");
  EXPECT_EQ(started->folder_name, "project");
  EXPECT_TRUE(store_.running.has_value());
  EXPECT_EQ(fetch(started->port, "GET /index.html HTTP/1.1\r\n\r\n"), file_response(kHtml, kIndex));
  ASSERT_TRUE(wait_until([&] { return !opened().empty(); }));
  EXPECT_EQ(opened(), std::vector<std::string>{"1|" + started->url});
}

TEST_F(ProjectServerTest, FolderNameIsTheLastNameOfThePath) {
  fs::create_directories(project_ / "inner");
  std::ofstream(project_ / "inner" / "index.html") << "x";
  fs::create_directories(root_ / "\xFF");
  std::ofstream(root_ / "\xFF" / "index.html") << "x";
  // Trailing slashes and a final dot do not count as a name. A path ending in a parent step has no
  // usable last name, and a name that is not valid UTF-8 cannot be shown, so both get the general
  // label.
  const struct {
    std::string path;
    std::string name;
  } cases[] = {
      {project_.string(), "project"},
      {project_.string() + "/", "project"},
      {project_.string() + "//.", "project"},
      {project_.string() + "/inner/..", "프로젝트 폴더"},
      {(root_ / "\xFF").string(), "프로젝트 폴더"},
  };
  for (const auto& c : cases) {
    auto started = start_project_server(c.path, store_);
    ASSERT_TRUE(started.has_value()) << c.path << ": " << started.error();
    EXPECT_EQ(started->folder_name, c.name) << c.path;
    // The position in the table plus one is the number of openers run so far. Waiting for it keeps
    // the runs apart and lets each one finish logging before the folder goes away.
    EXPECT_TRUE(wait_until([&] { return opened().size() == static_cast<size_t>(&c - cases + 1); }));
  }
}

TEST_F(ProjectServerTest, StartRefusesFoldersItCannotServe) {
  fs::create_directories(root_ / "empty");
  // Here index.html is itself a folder, so checking only that the name exists would accept it.
  fs::create_directories(root_ / "dir-index" / "index.html");
  std::ofstream(root_ / "file.html") << "x";
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {(root_ / "missing").string(), "프로젝트 폴더를 찾을 수 없습니다."},
      {(root_ / "file.html").string(), "프로젝트 폴더를 찾을 수 없습니다."},
      {"", "프로젝트 폴더를 찾을 수 없습니다."},
      {(root_ / "empty").string(), "선택한 폴더 안에 index.html 파일이 없습니다."},
      {(root_ / "dir-index").string(), "선택한 폴더 안에 index.html 파일이 없습니다."},
  };
  for (const auto& c : cases) {
    auto started = start_project_server(c.path, store_);
    ASSERT_FALSE(started.has_value()) << c.path;
    EXPECT_EQ(started.error(), c.error) << c.path;
  }
  EXPECT_FALSE(store_.running.has_value());
  EXPECT_TRUE(opened().empty());
}

TEST_F(ProjectServerTest, StartingAgainReplacesTheRunningServer) {
  const std::uint16_t first = start();
  const std::uint16_t second = start();
  // If the ports were equal, the next check would reach the second server and could never see the
  // first one gone.
  ASSERT_NE(first, second);
  EXPECT_TRUE(wait_until([&] { return !accepts_connections(first); }))
      << "the first server still listens";
  EXPECT_EQ(fetch(second, "GET / HTTP/1.1\r\n\r\n"), file_response(kHtml, kIndex));
  EXPECT_TRUE(store_.running.has_value());
}

TEST_F(ProjectServerTest, FailedStartLeavesTheRunningServerAlone) {
  const std::uint16_t port = start();
  fs::create_directories(root_ / "empty");
  // The folder has to be checked before the old server is stopped. In the other order, choosing a
  // wrong folder would take down a project that was being served.
  auto refused = start_project_server((root_ / "empty").string(), store_);
  ASSERT_FALSE(refused.has_value());
  std::this_thread::sleep_for(150ms);  // several poll intervals: a stop would have landed
  EXPECT_EQ(fetch(port, "GET / HTTP/1.1\r\n\r\n"), file_response(kHtml, kIndex));
  EXPECT_TRUE(store_.running.has_value());
}

TEST_F(ProjectServerTest, StopEndsTheServerAndEmptiesTheStore) {
  EXPECT_TRUE(stop_project_server(store_).has_value()) << "stop with nothing running";
  const std::uint16_t port = start();
  EXPECT_TRUE(stop_project_server(store_).has_value());
  EXPECT_FALSE(store_.running.has_value());
  // The listener need not be closed at the moment stopping returns, so the port is polled.
  EXPECT_TRUE(wait_until([&] { return !accepts_connections(port); }));
  EXPECT_TRUE(stop_project_server(store_).has_value()) << "stop twice";
}

TEST_F(ProjectServerTest, StopAfterTheServerThreadEndedSucceeds) {
  const std::uint16_t port = start();
  break_listener(port);
  ASSERT_TRUE(wait_until([&] { return listening_ports().count(port) == 0; }))
      << "the server thread did not end on an accept error";
  // The store does not notice by itself that the thread has ended: it still holds an entry.
  // Stopping must then succeed although nobody is left to receive the signal, and it must clear
  // the entry.
  EXPECT_TRUE(store_.running.has_value());
  EXPECT_TRUE(stop_existing_server(store_).has_value());
  EXPECT_FALSE(store_.running.has_value());
}

TEST_F(ProjectServerTest, DiscardedSenderWithoutASignalDoesNotStopTheServer) {
  const std::uint16_t port = start();
  store_.running.reset();  // the sending end goes away, no signal sent
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(fetch(port, "GET / HTTP/1.1\r\n\r\n"), file_response(kHtml, kIndex));
  EXPECT_EQ(listening_ports().count(port), 1u);
  break_listener(port);  // nothing else could end it
}

TEST_F(ProjectServerTest, ServerThreadThatCannotStartIsAnError) {
  // In a child that may not create another task: as root the limit only binds after
  // giving up root, so the child becomes "nobody" first.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const ChildRun run = run_as_nobody([&] {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(3);
    // The child inherits the parent's open descriptors, so the listeners are compared with those
    // from before the start and not with an empty set.
    const std::set<std::uint16_t> before = listening_ports();
    auto started = start_project_server(project_.string(), store_);
    // Failed checks in the child would be lost with it, so the findings are gathered into one
    // text. The parent compares it whole, and an added note about the store or the listener makes
    // the comparison fail.
    std::string report = started ? "started" : started.error();
    if (store_.running.has_value()) report += " | store holds a server";
    if (listening_ports() != before) report += " | listener left open";
    return report;
  });
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
      << "child status " << run.status;
  const std::string& report = run.output;
  EXPECT_EQ(report,
            "로컬 서버를 시작할 수 없습니다: Resource temporarily unavailable (os error 11)");
}

TEST_F(ProjectServerTest, BrowserThatCannotStartFailsWhileTheServerKeepsServing) {
  fs::create_directories(root_ / "nothing");
  setenv("PATH", (root_ / "nothing").c_str(), 1);
  // A failed start returns no port. The new listener is found by comparing the listening ports
  // before and after.
  const std::set<std::uint16_t> before = listening_ports();
  auto started = start_project_server(project_.string(), store_);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "브라우저를 열 수 없습니다: No such file or directory (os error 2)");

  std::set<std::uint16_t> fresh;
  for (std::uint16_t port : listening_ports()) {
    if (!before.count(port)) fresh.insert(port);
  }
  ASSERT_EQ(fresh.size(), 1u) << "one new listener";
  const std::uint16_t port = *fresh.begin();
  EXPECT_EQ(fetch(port, "GET / HTTP/1.1\r\n\r\n"), file_response(kHtml, kIndex));
  // The error concerns only the browser. The store must keep the server, or nothing could stop it
  // any more.
  EXPECT_TRUE(store_.running.has_value());
  EXPECT_TRUE(stop_project_server(store_).has_value());
  EXPECT_TRUE(wait_until([&] { return !accepts_connections(port); }));
}

// --- opening the browser -----------------------------------------------------------------

TEST_F(ProjectServerTest, OpenProjectUrlOpensOnlyTheRunningServersOwnAddresses) {
  const char* refusal = "톨라미 스쿨이 연 localhost 주소만 열 수 있습니다.";
  EXPECT_EQ(open_project_url("http://localhost:8080/index.html", store_).error(), refusal)
      << "no server runs";
  auto started = start_project_server(project_.string(), store_);
  ASSERT_TRUE(started.has_value()) << started.error();
  ASSERT_TRUE(wait_until([&] { return opened().size() == 1; }));
  const std::string port = std::to_string(started->port);
  // The neighbouring port turns to 1 after 65535, so it stays a valid port and always differs from
  // the server's own.
  const std::string other_port = std::to_string(started->port == 65535 ? 1 : started->port + 1);
  const struct {
    std::string url;
    bool accepted;
  } cases[] = {
      {"http://localhost:" + port + "/index.html", true},
      {"http://127.0.0.1:" + port + "/sub/page.html?x=1#top", true},
      {"http://localhost:" + port, true},
      {"http://127.0.0.1:" + port + "/a;$(touch${IFS}x)'\"|", true},  // one argument, no shell
      {"http://localhost:" + other_port + "/index.html", false},
      {"http://localhost:0" + port + "/", false},
      {"http://localhost:" + port + "@evil.example/", false},
      {"http://localhost:1@evil.example:" + port + "/", false},
      {"http://evil.example@localhost:" + port + "/", false},
      {"http://localhost:" + port + "?@evil.example/", false},
      {"http://localhost:" + port + "/a b", false},
      {"http://localhost:" + port + "/\\evil", false},
      {"http://localhost:" + port + "/\xED\x95\x9C", false},
      {"http://localhost:" + port + "/" + std::string(1, '\0'), false},
      {"http://localhost/index.html", false},
      {"https://localhost:" + port + "/", false},
      {"HTTP://localhost:" + port + "/", false},
      {"http://LOCALHOST:" + port + "/", false},
      {"http://127.0.0.2:" + port + "/", false},
      {"http://[::1]:" + port + "/", false},
      {"file:///etc/passwd", false},
      {"", false},
      {" http://localhost:" + port + "/", false},
  };
  // The list begins with the run made by the start above. Refused addresses add nothing to it, so
  // the comparison after the loop also proves that none of them reached the opener.
  std::vector<std::string> expected = opened();
  for (const auto& c : cases) {
    Status outcome = open_project_url(c.url, store_);
    if (c.accepted) {
      EXPECT_TRUE(outcome.has_value()) << c.url;
      expected.push_back("1|" + c.url);
      // One at a time, so the log keeps the order.
      ASSERT_TRUE(wait_until([&] { return opened().size() == expected.size(); })) << c.url;
    } else {
      ASSERT_FALSE(outcome.has_value()) << c.url;
      EXPECT_EQ(outcome.error(), refusal) << c.url;
    }
  }
  EXPECT_EQ(opened(), expected);
  // One accepted address carries a command that would create a file called x if a shell ever read
  // it. The file would appear in the current folder.
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
  ASSERT_TRUE(stop_project_server(store_).has_value());
  EXPECT_EQ(open_project_url("http://localhost:" + port + "/index.html", store_).error(), refusal)
      << "the server stopped";
}

TEST_F(ProjectServerTest, OpenProjectUrlReportsAnOpenerThatCannotStart) {
  auto started = start_project_server(project_.string(), store_);
  ASSERT_TRUE(started.has_value()) << started.error();
  // The first opener must have run before the PATH changes, so that the error below can only come
  // from the second attempt.
  ASSERT_TRUE(wait_until([&] { return opened().size() == 1; }));
  setenv("PATH", (root_ / "nowhere").c_str(), 1);
  // The address is the server's own and passes the check, so the error has to come from starting
  // the opener.
  Status outcome = open_project_url(started->url, store_);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "브라우저를 열 수 없습니다: No such file or directory (os error 2)");
}

TEST_F(ProjectServerTest, FinishedBrowserProcessesAreCollected) {
  // Nothing connects to this address, because the stub only logs it. The opener is called
  // directly, so no server is involved.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(open_in_browser("http://localhost:1/").has_value());
  ASSERT_TRUE(wait_until([&] { return opened().size() == 3; }));
  // The stub writes its line before it exits, so a full log does not yet mean that the processes
  // have ended. An ended child stays a zombie until its parent collects it, hence the polling.
  EXPECT_TRUE(wait_until([] { return zombie_children().empty(); }))
      << zombie_children().size() << " opener processes left as zombies";
}

}  // namespace
}  // namespace tolami
