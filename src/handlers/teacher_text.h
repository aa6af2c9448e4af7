// Text helpers of the teacher endpoints: white space as Unicode defines it.
#pragma once

#include <string>
#include <string_view>

namespace qintara {

// The text without white space at either end (the ideographic space and the
// no-break space included). Invalid UTF-8 is left as it is.
std::string_view trimSpace(std::string_view text);
// Whether the first character of the text is white space.
bool beginsWithSpace(std::string_view text);

}  // namespace qintara
