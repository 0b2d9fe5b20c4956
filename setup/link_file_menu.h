// SPDX-License-Identifier: MIT
// Creating node 0's link file for one of the five drop-file formats the
// utility knows, and the prompts it shares with the other screens.
#pragma once

#include <string_view>

#include "common/drop_file_formats.h"
#include "common/text.h"
#include "setup/setup.h"

// The default of both directory questions.
inline constexpr std::string_view kDefaultDirectory = "C:\\NATTER\\";

// The LINKTO.BBS Creation Menu: Esc returns writing nothing; a format
// creates the link file.
void LinkFileMenu(Setup& setup);

// Asks the drop file's directory and the six serial settings, then replaces
// LINKTO.BBS whole: a run stopped halfway leaves the old file as it was.
void CreateLinkFile(Setup& setup, const DropFileFormat& format);

// Asks at the cursor, showing the default in brackets; the typed line, or the
// default when it is empty.
Text AskWithDefault(Setup& setup, std::string_view question, std::string_view defaultAnswer);

// Asks for a directory (default C:\NATTER\) and offers to add a missing
// trailing backslash.
Text AskDirectory(Setup& setup, std::string_view question);

// Asks the six serial questions into the shared serial-setting texts.
void AskSerialSettings(Setup& setup);
