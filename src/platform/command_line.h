// How this program reads a Windows command line (the whole line as the
// shortcut or the console gave it, in UTF-8) as its arguments.
//
// The usual rule (CommandLineToArgvW) reads a backslash before a quote as a
// quote inside the argument. A shortcut's line with a folder typed with its
// trailing backslash, -data "D:\课堂 数据\" -no-browser, then comes out as
// the one argument D:\课堂 数据" -no-browser: the folder is wrong and the
// options after it are lost. No argument of this program can hold a quote
// (Windows forbids it in file names; the other values are numbers and
// words), so here every quote opens or closes a quoted part:
//   - outside quotes, a space or a tab ends an argument; "" is an empty one;
//   - backslashes not followed by a quote are kept as they are;
//   - 2n backslashes before a quote stand for n, as in the usual rule, and
//     2n+1 for n+1: the odd one is the folder's trailing backslash;
//   - the program name, first, ends at its closing quote or at the first
//     space or tab, backslashes kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qintara::platform {

std::vector<std::string> splitCommandLine(std::string_view line);

}  // namespace qintara::platform
