// SPDX-License-Identifier: MIT
// The routines every screen of the setup utility shares: centred titles, item
// labels, the menu marker, the pause for Enter, and keyboard input that sleeps
// while nothing is typed.
#pragma once

#include <string>
#include <string_view>

#include "common/text.h"
#include "platform/files.h"
#include "setup/setup.h"

// The text cut to its first 79 characters, preceded by as many blanks as
// centre it on the 80-column line. Prints nothing.
Text CenterText(std::string_view text);

// Prints a three-character label such as "(A)" at the cursor: the first and
// last character in colour 15, the middle one in colour 12. Only the
// foreground changes; it is 15 afterwards.
void ShowItemLabel(Setup& setup, std::string_view label);

// One menu item on its own row: MenuIndent, the label, and the text in light
// green with a line end.
void ShowMenuItem(Setup& setup, std::string_view label, std::string_view text);

// Lets the sysop pick one of `count` items already on screen, item k on row
// topRow + k, with the arrows, the item's letter, Enter or a blank. A marker
// "$" beside the current item changes colour every tenth of a second.
// Returns the item (1 to count), or 0 for Esc.
int ChooseItem(Setup& setup, int count, int topRow);

// Throws away type-ahead, shows "Press <enter> to continue" centred and
// returns once Enter is pressed.
void WaitForEnter(Setup& setup);

// The next key in its DOS form, sleeping until one comes. A stop request from
// the host ends the utility at once, writing nothing.
std::string WaitForKey(Setup& setup);

// Reads a typed line with echo at the cursor in the current colour. Backspace
// erases the last character; Enter ends the line and moves the cursor to
// column 1 of the next row. Other control keys and extended keys are ignored.
Text ReadLine(Setup& setup);

// Waits for Y or N (either case) without echo, ignoring every other key.
// Returns 'Y' or 'N'.
char ReadYesNo(Setup& setup);

// Stops the utility on a file failure that nothing else handles: one line
// naming the failure's kind on the console, then exit status 1.
[[noreturn]] void StopOnFileError(Setup& setup, platform::FileError error);
