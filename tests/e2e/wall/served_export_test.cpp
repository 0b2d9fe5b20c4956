// SPDX-License-Identifier: MIT
// natterwall export --watch behind a real web server: Debian's nginx, started
// here on a loopback port, serves the page and the JSON while 20 real doors
// post at once. Every fetch is a whole file and a whole wall, and after the
// last post the page holds the last eight entries.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "tests/e2e/process_tools.h"
#include "tests/e2e/wall/wall_rig.h"
#include "tests/stress/caller_script.h"
#include "tests/stress/stress_board.h"

namespace {

using nlohmann::json;

std::string FindNginx() {
  for (const char* path : {"/usr/sbin/nginx", "/usr/bin/nginx"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return {};
}

// A port free on 127.0.0.1 a moment ago.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

struct Response {
  int status = 0;
  std::string body;
  bool whole = false;  // as long as its Content-Length says
};

// One GET over HTTP/1.0; status 0 when nothing answered.
Response Fetch(int port, const std::string& path) {
  Response response;
  const int fd = e2e::ConnectLoopback(port);
  if (fd < 0) return response;
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    close(fd);
    return response;
  }
  std::string bytes;
  char buffer[65536];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  const std::size_t headerEnd = bytes.find("\r\n\r\n");
  if (headerEnd == std::string::npos || bytes.compare(0, 9, "HTTP/1.1 ") != 0) return response;
  response.status = std::atoi(bytes.c_str() + 9);
  response.body = bytes.substr(headerEnd + 4);
  const std::size_t length = bytes.find("Content-Length: ");
  response.whole = length != std::string::npos && length < headerEnd &&
                   std::stoul(bytes.substr(length + 16)) == response.body.size();
  return response;
}

// nginx of our own: its configuration, logs and pid file in `directory`,
// serving `root` on `port`; ended by its id.
class WebServer {
 public:
  WebServer(const std::string& nginx, const std::string& directory, const std::string& root) {
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
      port_ = FreePort();
      std::ofstream(directory + "/nginx.conf")
          << (geteuid() == 0 ? "user root;\n" : "") << "daemon off;\nworker_processes 1;\n"
          << "pid " << directory << "/nginx.pid;\nerror_log " << directory << "/error.log;\n"
          << "events { worker_connections 64; }\nhttp {\n  access_log off;\n"
          << "  client_body_temp_path " << directory << "/body;\n"
          << "  proxy_temp_path " << directory << "/proxy;\n"
          << "  fastcgi_temp_path " << directory << "/fastcgi;\n"
          << "  uwsgi_temp_path " << directory << "/uwsgi;\n"
          << "  scgi_temp_path " << directory << "/scgi;\n"
          << "  types { text/html html; application/json json; }\n"
          << "  server { listen 127.0.0.1:" << port_ << "; root " << root << "; }\n}\n";
      const pid_t pid = fork();
      if (pid == 0) {
        // Its workers must not keep the test's output open.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(nginx.c_str(), nginx.c_str(), "-p", directory.c_str(), "-c",
              (directory + "/nginx.conf").c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      // Listening once a request is answered; a port taken meanwhile ends it.
      bool ended = false;
      const e2e::Deadline deadline(30);
      while (!deadline.Passed()) {
        if (Fetch(port_, "/").status != 0) {
          pid_ = pid;
          break;
        }
        ended = e2e::WaitForChild(pid, 0.05).ended;
        if (ended) break;
      }
      if (pid_ <= 0 && !ended) {
        kill(pid, SIGTERM);
        if (!e2e::WaitForChild(pid, 30).ended) e2e::KillChild(pid);
      }
    }
  }
  // A fast shutdown: the master ends its workers, then itself.
  ~WebServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!e2e::WaitForChild(pid_, 30).ended) e2e::KillChild(pid_);
  }
  bool Running() const { return pid_ > 0; }
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A natterwall started here, ended by its id whatever the test's way out.
struct Exporter {
  pid_t pid = -1;
  ~Exporter() {
    if (pid > 0 && !e2e::WaitForChild(pid, 0).ended) e2e::KillChild(pid);
  }
};

// The wall's entries as natterwall's JSON says them, newest first: each a
// node and a sequence, heading and text from the same post.
struct JsonWall {
  std::vector<stress::Entry> entries;
  std::string error;
};

JsonWall ReadJson(const std::string& text) {
  JsonWall wall;
  const json parsed = json::parse(text, nullptr, false);
  if (!parsed.is_array() || parsed.size() != 8) {
    wall.error = "not eight entries: " + text;
    return wall;
  }
  for (const json& item : parsed) {
    const std::string name = item.value("name", "");
    stress::Entry entry;
    if (std::sscanf(item.value("text", "").c_str(), "entry %ld node %d", &entry.sequence,
                    &entry.node) != 2 ||
        name != "Node" + std::to_string(entry.node)) {
      wall.error = "a torn entry: " + item.dump();
      return wall;
    }
    wall.entries.push_back(entry);
  }
  return wall;
}

TEST(ServedExport, TwentyDoorsPostWhileAWebServerServesTheExport) {
  const std::string nginx = FindNginx();
  if (nginx.empty()) GTEST_SKIP() << "no nginx";
  constexpr int kNodes = 20;
  stress::Board board(kNodes);
  const std::string doorDirectory = std::filesystem::path(board.WallPath()).parent_path().string();
  const std::string work = e2e::MakeTempDirectory("natterwall-served");
  const std::string www = work + "/www";
  std::filesystem::create_directories(www);

  // The export first, then the server.
  Exporter exporter{fork()};
  if (exporter.pid == 0) {
    const std::string program = wallrig::NatterwallProgram();
    execl(program.c_str(), program.c_str(), "--dir", doorDirectory.c_str(), "export", "--watch",
          "--html", (www + "/wall.html").c_str(), "--json", (www + "/wall.json").c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  WebServer server(nginx, work, www);
  ASSERT_TRUE(server.Running()) << "nginx did not start";
  ASSERT_TRUE(e2e::PumpUntil([&] { return Fetch(server.Port(), "/wall.json").status == 200; }, 30,
                             [](int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }));

  // Fetched over and over while the doors post.
  std::atomic<bool> posting{true};
  std::atomic<long> fetches{0};
  std::vector<std::string> faults;
  std::thread fetcher([&] {
    while (posting) {
      const Response page = Fetch(server.Port(), "/wall.html");
      const Response data = Fetch(server.Port(), "/wall.json");
      ++fetches;
      if (page.status != 200 || !page.whole || !page.body.ends_with("</html>\n")) {
        faults.push_back("a page not whole: status " + std::to_string(page.status));
      }
      if (data.status != 200 || !data.whole) faults.push_back("a JSON file not whole");
      if (const JsonWall wall = ReadJson(data.body); !wall.error.empty())
        faults.push_back(wall.error);
      if (faults.size() > 10) break;
    }
  });
  std::vector<std::thread> doors;
  std::atomic<int> posted{0};
  for (int node = 1; node <= kNodes; ++node) {
    doors.emplace_back([&, node] {
      std::unique_ptr<stress::DoorProcess> door = board.StartDoor(node);
      if (!door) return;
      stress::CallerScript caller(*door);
      if (caller.Post(stress::EntryLine({node, 1000 + node})) && door->WaitForExit(60).IsExit(0))
        ++posted;
    });
  }
  for (std::thread& door : doors) door.join();
  EXPECT_EQ(posted, kNodes);

  // Within a second or so of the last post, the last eight entries.
  const stress::WallReading last =
      stress::ReadEntries(board.ReadWall().substr(0, stress::kWallBytes));
  ASSERT_TRUE(last.error.empty()) << last.error;
  std::vector<stress::Entry> newestFirst(last.entries.rbegin(), last.entries.rend());
  JsonWall served;
  const bool current = e2e::PumpUntil(
      [&] {
        served = ReadJson(Fetch(server.Port(), "/wall.json").body);
        return served.entries == newestFirst;
      },
      10, [](int ms) { usleep(static_cast<useconds_t>(ms) * 1000); });
  posting = false;
  fetcher.join();
  EXPECT_TRUE(current) << "the served JSON never caught up";
  const Response page = Fetch(server.Port(), "/wall.html");
  for (const stress::Entry& entry : newestFirst) {
    EXPECT_NE(page.body.find(stress::EntryLine(entry)), std::string::npos)
        << stress::EntryLine(entry);
  }
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  EXPECT_GT(fetches, 0);

  // The watch ends cleanly on SIGTERM.
  kill(exporter.pid, SIGTERM);
  EXPECT_TRUE(e2e::WaitForChild(exporter.pid, 30).IsExit(0));
  exporter.pid = -1;
  std::filesystem::remove_all(work);
}

}  // namespace
