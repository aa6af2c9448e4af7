/*
 * Reads pasted roster text into student rows and installs a decoded roster. parseRoster drops each
 * CR that comes right before an LF, splits the text into lines and comma fields, and skips blank
 * lines, a header on the first line, and lines with fewer than two fields. cmdImportRoster
 * replaces the whole roster with the rows the command already carries, under the game lock.
 */
#include "handlers/teacher/roster.h"

#include "handlers/http_common.h"
#include "handlers/teacher/commands.h"
#include "platform/pin_hash.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgRosterImported = "已导入 %d 名学生名单";
constexpr int kStudentIDLimit = 16;
constexpr int kNameLimit = 8;
constexpr int kGroupNameLimit = 14;

// Returns one part more than the number of separators: an empty text gives one empty part, and
// "a,,b" gives "a", "", "b".
std::vector<std::string_view> splitAt(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t pos = text.find(sep, start);
    parts.push_back(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (pos == std::string_view::npos) return parts;
    start = pos + 1;
  }
}

bool isHeader(std::string_view firstField) {
  return firstField.find("学号") != std::string_view::npos || firstField.find("姓名") != std::string_view::npos;
}

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return out;
}

}  // namespace

std::vector<RosterStudent> parseRoster(std::string_view csvText, std::string_view defaultPin, RandomSource& random) {
  std::string text;
  text.reserve(csvText.size());
  for (size_t i = 0; i < csvText.size(); ++i) {
    // Only a CR directly before an LF is removed; a lone CR stays in the text.
    if (csvText[i] == '\r' && i + 1 < csvText.size() && csvText[i + 1] == '\n') continue;
    text += csvText[i];
  }
  std::vector<RosterStudent> rows;
  auto lines = splitAt(text, '\n');
  for (size_t index = 0; index < lines.size(); ++index) {
    std::string_view line = trimUnicodeSpace(lines[index]);
    if (line.empty()) continue;
    auto fields = splitAt(line, ',');
    // index counts raw lines, so a header is only recognised on the very first line; after a
    // leading blank line, a header with two fields is read as a student.
    if (index == 0 && isHeader(fields[0])) continue;
    if (fields.size() < 2) continue;
    RosterStudent row;
    row.studentId = cleanText(fields[0], kStudentIDLimit);
    row.name = cleanText(fields[1], kNameLimit);
    // hashPin runs once for each row, using the shared random source.
    row.pin = hashPin(defaultPin, random);
    if (fields.size() > 2) row.groupName = cleanText(fields[2], kGroupNameLimit);
    // Only ASCII letters are uppercased, so "ceo" becomes "CEO" and other characters are
    // unchanged.
    if (fields.size() > 3) row.role = upperAscii(trimUnicodeSpace(fields[3]));
    rows.push_back(std::move(row));
  }
  return rows;
}

Outcome cmdImportRoster(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  // This assignment replaces the roster outright, so an empty roster clears it; the message
  // reports the new size.
  g.roster = c.roster;
  return Outcome::success(strf(kMsgRosterImported, static_cast<int>(g.roster.size())));
}

}  // namespace qintara
