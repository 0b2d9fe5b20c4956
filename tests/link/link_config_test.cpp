// SPDX-License-Identifier: MIT
#include "link/link_config.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace {

std::vector<std::string> Good() {
  return {"; the wall link",
          "ADDRESS  21:1/100          ; this BBS",
          "uplink   21:1/1",
          "Password SECRET",
          "AREA     NATTERBOARD",
          "ORIGIN   The Night Owl BBS ; the origin line's text",
          "TAG      NightOwl",
          "",
          "PACKETS  /var/spool/ftn/natter",
          "JAM      /var/spool/ftn/msg/natterboard"};
}

TEST(LinkConfig, ReadsEveryKeyInAnyCaseWithComments) {
  const LinkConfigReading reading = ParseLinkConfig(Good());
  ASSERT_TRUE(reading.config) << reading.error;
  const LinkConfig& c = *reading.config;
  // The fields are zone, net, node and point; an address written without a point has point 0.
  EXPECT_EQ(c.address, (FtnAddress{21, 1, 100, 0}));
  EXPECT_EQ(c.uplink, (FtnAddress{21, 1, 1, 0}));
  EXPECT_EQ(c.password, "SECRET");
  EXPECT_EQ(c.area, "NATTERBOARD");
  // The value keeps its inner blanks but loses the comment and the blanks in front of the
  // semicolon.
  EXPECT_EQ(c.origin, "The Night Owl BBS");
  EXPECT_EQ(c.tag, "NightOwl");
  EXPECT_EQ(c.packets, "/var/spool/ftn/natter");
  EXPECT_EQ(c.jam, "/var/spool/ftn/msg/natterboard");
}

TEST(LinkConfig, TabsLineUpValuesAsBlanksDo) {
  std::vector<std::string> lines = Good();
  // Tabs stand here in each place where a blank may: before a comment, before a key, doubled after
  // a key and at the end of a line.
  lines[1] = "ADDRESS\t21:1/100\t; this BBS";
  lines[5] = "\tORIGIN\t\tThe Night Owl BBS";
  lines[6] = "TAG\tNightOwl\t";
  const LinkConfigReading reading = ParseLinkConfig(lines);
  ASSERT_TRUE(reading.config) << reading.error;
  EXPECT_EQ(reading.config->address, (FtnAddress{21, 1, 100, 0}));
  EXPECT_EQ(reading.config->origin, "The Night Owl BBS");
  EXPECT_EQ(reading.config->tag, "NightOwl");
}

TEST(LinkConfig, AByteOrderMarkInFrontOfTheFileIsSkipped) {
  std::vector<std::string> lines = Good();
  // ADDRESS moves up to the first line, behind the mark, so a mark left in place would spoil a key
  // that is required. Its old line is emptied, since a key given twice is an error.
  lines[0] = "\xEF\xBB\xBF" + lines[1];
  lines[1] = "";
  const LinkConfigReading reading = ParseLinkConfig(lines);
  ASSERT_TRUE(reading.config) << reading.error;
  EXPECT_EQ(reading.config->address, (FtnAddress{21, 1, 100, 0}));
}

TEST(LinkConfig, EveryFaultIsOneLineNamingTheKeyAndTheLineNeverTheValue) {
  struct Case {
    std::size_t line;  // replaced (0: removed, see `remove`)
    const char* text;
    const char* error;
    bool remove = false;
  } cases[] = {
      {1, "ADDRESS 21:1", "NATLINK.CFG line 2: ADDRESS is not an address zone:net/node[.point]"},
      {1, "ADDRESS 0:1/100", "NATLINK.CFG line 2: ADDRESS is not an address"},
      {1, "ADDRESS 21:1/70000", "NATLINK.CFG line 2: ADDRESS is not an address"},
      {2, "UPLINK", "NATLINK.CFG line 3: UPLINK is not an address"},
      {3, "PASSWORD TOOLONGPASSWORD", "NATLINK.CFG line 4: PASSWORD is longer than 8 characters"},
      {3, "PASSWORD TWO WORD", "NATLINK.CFG line 4: PASSWORD must be one word"},
      {4, "AREA NATTER BOARD", "NATLINK.CFG line 5: AREA must be one word"},
      {6, "TAG ThirteenChars", "NATLINK.CFG line 7: TAG must be one word of up to 12"},
      {6, "TAG \x1b[2J", "NATLINK.CFG line 7: TAG must be one word"},
      {7, "COLOUR red", "NATLINK.CFG line 8: unknown key COLOUR"},
      // Of a line whose key starts with PASSWORD nothing is shown.
      {3, "PASSWORD=SECRET", "NATLINK.CFG line 4: a PASSWORD line must be PASSWORD, a blank"},
      {3, "Password:SECRET", "NATLINK.CFG line 4: a PASSWORD line must be PASSWORD, a blank"},
      {3, "PASSWORDSECRET", "NATLINK.CFG line 4: a PASSWORD line must be PASSWORD, a blank"},
      {3, "PASSWORD_SECRET x", "NATLINK.CFG line 4: a PASSWORD line must be PASSWORD, a blank"},
      {3, "passwordsecret", "NATLINK.CFG line 4: a PASSWORD line must be PASSWORD, a blank"},
      {7, "FILEMODE 0440", "NATLINK.CFG line 8: FILEMODE must be octal permissions"},
      {7, "FILEMODE 0755", "NATLINK.CFG line 8: FILEMODE must be octal permissions"},
      {7, "FILEMODE 0680", "NATLINK.CFG line 8: FILEMODE must be octal permissions"},
      {7, "FILEMODE rw-r-----", "NATLINK.CFG line 8: FILEMODE must be octal permissions"},
      {1, "ADDRESS 21:1/100@", "NATLINK.CFG line 2: ADDRESS is not an address"},
      {1, "ADDRESS 21:1/100@fido net", "NATLINK.CFG line 2: ADDRESS is not an address"},
      {7, "TAG Again", "NATLINK.CFG line 8: TAG is given twice"},
      {8, "PACKETS", "NATLINK.CFG line 9: PACKETS must name a path"},
      {6, "", "NATLINK.CFG: TAG is missing"},
      {9, "", "NATLINK.CFG: JAM is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> lines = Good();
    lines[c.line] = c.text;
    const LinkConfigReading reading = ParseLinkConfig(lines);
    EXPECT_FALSE(reading.config);
    // Only the start of the message is compared, which leaves the wording after it free to change.
    EXPECT_EQ(reading.error.substr(0, std::string(c.error).size()), c.error);
    EXPECT_EQ(reading.error.find('\n'), std::string::npos);
    // An unknown key is named in its error, as COLOUR is, so a line such as PASSWORDSECRET must
    // not be treated as one or the password would be shown. The text is put in upper case first
    // because one case writes the password in small letters. Good() holds the password too, so the
    // cases about other keys also check that it stays out of the message.
    EXPECT_EQ(UpperCase(reading.error).find("SECRET"), std::string::npos);
    EXPECT_EQ(reading.error.find("TOOLONG"), std::string::npos);
  }
  // Without a password the link still works.
  std::vector<std::string> lines = Good();
  // A blank line stands for the absent key; PASSWORD is optional, while TAG and JAM above are
  // reported as missing.
  lines[3] = "";
  EXPECT_TRUE(ParseLinkConfig(lines).config);
}

TEST(LinkConfig, FileModeIsOctalAndDefaultsToOwnerAndGroupRead) {
  // 0640 lets the owner read and write, and the group read.
  EXPECT_EQ(ParseLinkConfig(Good()).config->fileMode, 0640u);
  struct Case {
    const char* value;
    unsigned mode;
  } cases[] = {{"660", 0660}, {"0600", 0600}, {"0664", 0664}, {"666", 0666}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<std::string> lines = Good();
    // Good() has no FILEMODE, so the line can be added at the end. The value is octal with or
    // without a leading zero: "660" gives 0660, which is 432 in decimal, not 660.
    lines.push_back(std::string("FILEMODE ") + c.value);
    const LinkConfigReading reading = ParseLinkConfig(lines);
    ASSERT_TRUE(reading.config) << reading.error;
    EXPECT_EQ(reading.config->fileMode, c.mode);
  }
}

TEST(LinkConfig, Addresses) {
  EXPECT_EQ(ParseAddress("2:250/1.7"), (FtnAddress{2, 250, 1, 7}));
  // A written point of 0 equals no point at all, and FormatAddress below leaves it out again.
  EXPECT_EQ(ParseAddress("21:1/100.0"), (FtnAddress{21, 1, 100, 0}));
  // A domain names the network, not the system: it is left out.
  EXPECT_EQ(ParseAddress("21:1/105@fidonet"), (FtnAddress{21, 1, 105, 0}));
  EXPECT_EQ(ParseAddress("2:5020/1042.7@fido-net_2.x"), (FtnAddress{2, 5020, 1042, 7}));
  // The whole text must be an address: a part left empty, a blank at the end, a second point or a
  // second domain makes it fail, and nothing is cut off to make it fit.
  for (const char* bad : {"", "21", "21:1", "1/100", "21:1/", "21:/1", "21:1/1.", "a:1/1",
                          "21:1/1 ", "-1:1/1", "21:1/100.5.6", "21:1/1@", "21:1/1@a b",
                          "21:1/1@x@y", "@fidonet", "x@21:1/1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseAddress(bad));
  }
  EXPECT_EQ(FormatAddress({21, 1, 100, 0}), "21:1/100");
  EXPECT_EQ(FormatAddress({21, 1, 100, 3}), "21:1/100.3");
  // Zone and point are dropped; the import test expects this short form after a writer's name, as
  // in "Carl Reader@1/101".
  EXPECT_EQ(NetNode({21, 1, 101, 0}), "1/101");
}

}  // namespace
