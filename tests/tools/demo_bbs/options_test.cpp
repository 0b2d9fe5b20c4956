// SPDX-License-Identifier: MIT
#include "tools/demo_bbs/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the option parser on word lists as if they came from a command line and checks the
// resulting options or the reason for refusal. Parse puts the program name in front, as argv[0],
// and points argv into its own copy of the words, which lives until the call returns.
std::optional<bbs::Options> Parse(std::vector<std::string> words, std::string& error) {
  words.insert(words.begin(), "natterbbs");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return bbs::ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(ParseOptions, TakesEveryOptionAndKeepsTheDefaultsOfTheRest) {
  std::string error;
  const auto defaults = Parse({}, error);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->port, 2323);
  EXPECT_EQ(defaults->nodes, 4);
  EXPECT_EQ(defaults->dir, ".");
  // The default path is left open here; it just must not be empty.
  EXPECT_FALSE(defaults->door.empty());
  EXPECT_EQ(defaults->maxConnections, 0);
  EXPECT_EQ(defaults->charset, bbs::Charset::kDetect);
  EXPECT_FALSE(defaults->version);
  const auto given = Parse({"--port", "0", "--nodes", "99", "--dir", "/srv/bbs", "--door", "./N",
                            "--utf8", "--once", "--minutes", "5"},
                           error);
  ASSERT_TRUE(given) << error;
  EXPECT_EQ(given->port, 0);
  EXPECT_EQ(given->nodes, 99);
  EXPECT_EQ(given->dir, "/srv/bbs");
  EXPECT_EQ(given->door, "./N");
  EXPECT_EQ(given->charset, bbs::Charset::kUtf8);
  // Comes from --once, which amounts to a limit of one connection.
  EXPECT_EQ(given->maxConnections, 1);
  EXPECT_EQ(given->minutesLeft, 5);
  // Naming the same character set twice is accepted; the refusals below show that two different
  // ones are not.
  const auto cp437 = Parse({"--cp437", "--cp437"}, error);
  ASSERT_TRUE(cp437) << error;
  EXPECT_EQ(cp437->charset, bbs::Charset::kCp437);
  const auto version = Parse({"--version"}, error);
  ASSERT_TRUE(version) << error;
  EXPECT_TRUE(version->version);
  // A match at position 0 makes this a prefix check, so the rest of the line may change freely.
  EXPECT_EQ(bbs::VersionLine().rfind("natterbbs (Natterboard) ", 0), 0u);
}

TEST(ParseOptions, RefusesWhatItCannotUseWithAReason) {
  const struct {
    std::vector<std::string> words;
    // Empty for --help, which yields no options either but has nothing to complain about.
    std::string error;
  } cases[] = {
      {{"--nodes", "0"}, "--nodes wants a number from 1 to 99"},
      {{"--nodes", "100"}, "--nodes wants a number from 1 to 99"},
      {{"--port", "23x"}, "--port wants a number from 0 to 65535"},
      {{"--port"}, "--port wants a number from 0 to 65535"},
      {{"--max-connections", "-1"}, "--max-connections wants a number from 0 to 1000000"},
      {{"--dir"}, "--dir wants a path"},
      {{"--door", ""}, "--door wants a path"},
      {{"--listen", "0.0.0.0"}, "unknown option: --listen"},
      {{"--utf8", "--cp437"}, "--utf8 and --cp437 exclude each other"},
      {{"--help"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.front());
    // Fresh for each case, so a reason left by an earlier refusal cannot make a later one pass or
    // fail.
    std::string error;
    EXPECT_FALSE(Parse(c.words, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
