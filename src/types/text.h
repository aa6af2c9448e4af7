// Small text helpers shared by every module.
#pragma once

#include <string>

namespace qintara {

// printf-style formatting into a std::string (%d for int, %lld for int64_t,
// %s for const char*). Message templates keep the exact wording of the
// user-facing texts.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string strf(const char* format, ...);

}  // namespace qintara
