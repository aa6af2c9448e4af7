#include "storage/json_skim.h"

#include <cstddef>

namespace qintara {
namespace {

constexpr size_t kNone = std::string_view::npos;

size_t skipSpace(std::string_view t, size_t at) {
  while (at < t.size() && (t[at] == ' ' || t[at] == '\n' || t[at] == '\r' || t[at] == '\t')) ++at;
  return at;
}

// The position after the string that starts at `at` (a quote).
size_t skipString(std::string_view t, size_t at) {
  for (++at; at < t.size(); ++at) {
    if (t[at] == '\\') {
      ++at;
    } else if (t[at] == '"') {
      return at + 1;
    }
  }
  return kNone;
}

// The position after the value that starts at `at`, or kNone. Brackets are
// counted, strings skipped; a value is one token or one balanced container.
size_t skipValue(std::string_view t, size_t at) {
  if (at >= t.size()) return kNone;
  if (t[at] == '"') return skipString(t, at);
  if (t[at] == '{' || t[at] == '[') {
    std::vector<char> open;  // the closing bracket each open container expects
    while (at < t.size()) {
      const char c = t[at];
      if (c == '"') {
        at = skipString(t, at);
        if (at == kNone) return kNone;
        continue;
      }
      if (c == '{' || c == '[') {
        open.push_back(c == '{' ? '}' : ']');
      } else if (c == '}' || c == ']') {
        if (open.empty() || open.back() != c) return kNone;
        open.pop_back();
        if (open.empty()) return at + 1;
      }
      ++at;
    }
    return kNone;
  }
  const size_t start = at;
  while (at < t.size() && t[at] != ',' && t[at] != '}' && t[at] != ']' && t[at] != ' ' && t[at] != '\n' &&
         t[at] != '\r' && t[at] != '\t' && t[at] != '"' && t[at] != '{' && t[at] != '[' && t[at] != ':')
    ++at;
  return at == start ? kNone : at;
}

// Walks the entries of the container that makes up the whole text, calling
// `entry(at)` at the start of each; `entry` returns where the entry ends, or
// kNone. False when the text is not one such container.
template <class Entry>
bool walkContainer(std::string_view t, char opening, char closing, Entry entry) {
  size_t at = skipSpace(t, 0);
  if (at >= t.size() || t[at] != opening) return false;
  at = skipSpace(t, at + 1);
  if (at < t.size() && t[at] == closing) return skipSpace(t, at + 1) == t.size();
  while (true) {
    at = entry(at);
    if (at == kNone) return false;
    at = skipSpace(t, at);
    if (at >= t.size()) return false;
    if (t[at] == closing) return skipSpace(t, at + 1) == t.size();
    if (t[at] != ',') return false;
    at = skipSpace(t, at + 1);
  }
}

}  // namespace

std::optional<std::vector<std::string_view>> skimListElements(std::string_view text) {
  std::vector<std::string_view> elements;
  const bool whole = walkContainer(text, '[', ']', [&](size_t at) {
    const size_t end = skipValue(text, at);
    if (end != kNone) elements.push_back(text.substr(at, end - at));
    return end;
  });
  if (!whole) return std::nullopt;
  return elements;
}

std::optional<std::vector<SkimmedMember>> skimObjectMembers(std::string_view text) {
  std::vector<SkimmedMember> members;
  const bool whole = walkContainer(text, '{', '}', [&](size_t at) {
    if (at >= text.size() || text[at] != '"') return kNone;
    const size_t keyEnd = skipString(text, at);
    if (keyEnd == kNone) return kNone;
    size_t colon = skipSpace(text, keyEnd);
    if (colon >= text.size() || text[colon] != ':') return kNone;
    const size_t valueStart = skipSpace(text, colon + 1);
    const size_t end = skipValue(text, valueStart);
    if (end != kNone)
      members.push_back({text.substr(at, keyEnd - at), text.substr(valueStart, end - valueStart)});
    return end;
  });
  if (!whole) return std::nullopt;
  return members;
}

}  // namespace qintara
