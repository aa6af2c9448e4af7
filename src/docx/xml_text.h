// Text helpers for the classroom documents: XML escaping and file names that
// Windows accepts.
#pragma once

#include <string>
#include <string_view>

namespace qintara {

// Replaces & < > " ' by their XML entities, in one pass.
std::string xmlEscape(std::string_view text);

// A text usable inside a Windows file name: trimmed, without control
// characters and without \ / : * ? " < > |, trimmed again; "实训班" when
// nothing is left.
std::string safeWinFilename(std::string_view text);

}  // namespace qintara
