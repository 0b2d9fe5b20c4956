// SPDX-License-Identifier: MIT
// natterwall's page in a real browser: Debian's chromium, headless, driven
// over the DevTools protocol on a pipe, reads the text and the computed
// colours of every cell from the DOM, and they are the door's screen of the
// same wall (the hostile wall's golden).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tests/e2e/node_dir.h"
#include "tests/e2e/process_tools.h"
#include "tests/e2e/wall/wall_rig.h"

namespace {

using nlohmann::json;

// The browser: NATTER_CHROMIUM, or chromium on the PATH.
std::string FindChromium() {
  if (const char* given = std::getenv("NATTER_CHROMIUM"); given && *given) return given;
  for (const char* name : {"chromium", "chromium-browser"}) {
    const std::string found = e2e::RunCommand({"sh", "-c", std::string("command -v ") + name});
    if (!found.empty()) return found.substr(0, found.find('\n'));
  }
  return {};
}

// A headless chromium of our own, with a new empty profile, spoken to over
// --remote-debugging-pipe: commands on its descriptor 3, answers on 4, each
// message a JSON text ended by a zero byte.
class Browser {
 public:
  Browser(const std::string& program, const std::string& profile) {
    int commands[2];
    int answers[2];
    if (pipe(commands) != 0 || pipe(answers) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(commands[0], 3);
      dup2(answers[1], 4);
      for (int fd = 5; fd < 256; ++fd) close(fd);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<std::string> arguments = {program,
                                            "--headless",
                                            "--disable-gpu",
                                            "--disable-quic",
                                            "--no-first-run",
                                            "--disable-background-networking",
                                            "--disable-component-update",
                                            "--disable-sync",
                                            "--remote-debugging-pipe",
                                            "--user-data-dir=" + profile};
      // Chromium's sandbox cannot run as root; for anyone else it stays on.
      if (geteuid() == 0) arguments.push_back("--no-sandbox");
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(commands[0]);
    close(answers[1]);
    to_ = commands[1];
    from_ = answers[0];
    e2e::SetNonBlocking(from_);
  }
  ~Browser() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    if (pid_ > 0) e2e::KillChild(pid_);
  }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Sends a command and waits for its answer; nothing after `seconds`.
  std::optional<json> Call(const std::string& method, const json& params,
                           const std::string& session = {}, double seconds = 60) {
    json command = {{"id", ++lastId_}, {"method", method}, {"params", params}};
    if (!session.empty()) command["sessionId"] = session;
    const std::string bytes = command.dump() + std::string(1, '\0');
    if (write(to_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      return std::nullopt;
    const e2e::Deadline deadline(seconds);
    while (!deadline.Passed()) {
      for (std::size_t end; (end = buffer_.find('\0')) != std::string::npos;) {
        json message = json::parse(buffer_.substr(0, end), nullptr, false);
        buffer_.erase(0, end + 1);
        if (message.is_object() && message.value("id", 0) == lastId_) return message;
      }
      pollfd entry{from_, POLLIN, 0};
      poll(&entry, 1, deadline.MillisecondsLeft());
      if (!e2e::ReadWaiting(from_, buffer_) && buffer_.find('\0') == std::string::npos) break;
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  int lastId_ = 0;
  std::string buffer_;
};

// Every cell of the page's rows: its text and computed colours.
constexpr const char* kReadCells = R"((() => {
  if (document.readyState !== 'complete' || !document.querySelector('pre.wall')) return null;
  return JSON.stringify([...document.querySelectorAll('pre.wall > span.r')].map(row => {
    const cells = [];
    for (const run of row.children) {
      const style = getComputedStyle(run);
      for (const glyph of run.textContent) cells.push([glyph, style.color, style.backgroundColor]);
    }
    return cells;
  }));
})())";

// The PC colour number of a computed CSS colour of the page's palette.
int PcColour(const std::string& css) {
  static const char* const kPalette[] = {
      "rgb(0, 0, 0)",     "rgb(0, 0, 170)",    "rgb(0, 170, 0)",    "rgb(0, 170, 170)",
      "rgb(170, 0, 0)",   "rgb(170, 0, 170)",  "rgb(170, 85, 0)",   "rgb(170, 170, 170)",
      "rgb(85, 85, 85)",  "rgb(85, 85, 255)",  "rgb(85, 255, 85)",  "rgb(85, 255, 255)",
      "rgb(255, 85, 85)", "rgb(255, 85, 255)", "rgb(255, 255, 85)", "rgb(255, 255, 255)"};
  for (int colour = 0; colour < 16; ++colour) {
    if (css == kPalette[colour]) return colour;
  }
  return -2;
}

TEST(NatterwallPage, ABrowserShowsTheDoorsScreenCellByCell) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no chromium (set NATTER_CHROMIUM)";
  e2e::NodeDir node;
  node.Write("CONVERS.TXT", wallrig::HostileWall());
  int status = -1;
  wallrig::Natterwall({"--dir", node.path(), "export", "--html", node.Path("wall.html")}, &status);
  ASSERT_EQ(status, 0);
  node.MakeDirectory("profile");

  Browser browser(chromium, node.Path("profile"));
  const auto target =
      browser.Call("Target.createTarget", {{"url", "file://" + node.Path("wall.html")}});
  ASSERT_TRUE(target && target->contains("result")) << (target ? target->dump() : "no answer");
  const auto attached = browser.Call(
      "Target.attachToTarget", {{"targetId", (*target)["result"]["targetId"]}, {"flatten", true}});
  ASSERT_TRUE(attached && attached->contains("result"));
  const std::string session = (*attached)["result"]["sessionId"];

  // The page is read once it has loaded.
  json rows;
  const e2e::Deadline deadline(60);
  while (!deadline.Passed() && !rows.is_array()) {
    const auto read = browser.Call("Runtime.evaluate",
                                   {{"expression", kReadCells}, {"returnByValue", true}}, session);
    ASSERT_TRUE(read) << "the browser did not answer";
    const json value = (*read)["result"]["result"].value("value", json());
    if (value.is_string()) rows = json::parse(value.get<std::string>());
    if (!rows.is_array()) usleep(50'000);
  }
  ASSERT_TRUE(rows.is_array()) << "the page never loaded";
  ASSERT_EQ(rows.size(), 18u);

  // Rows 1 to 18: the banner, its empty line and the sixteen records.
  const e2e::ScreenGrid golden = wallrig::HostileGolden();
  for (int row = 1; row <= 18; ++row) {
    const json& cells = rows[static_cast<std::size_t>(row - 1)];
    ASSERT_EQ(cells.size(), 80u) << "row " << row;
    for (int column = 1; column <= 80; ++column) {
      const json& cell = cells[static_cast<std::size_t>(column - 1)];
      e2e::Cell shown;
      shown.glyph = cell[0].get<std::string>();
      shown.fg = PcColour(cell[1].get<std::string>());
      shown.bg = PcColour(cell[2].get<std::string>());
      wallrig::ExpectCellAs(shown, golden.At(row, column), row, column);
    }
  }
}

}  // namespace
