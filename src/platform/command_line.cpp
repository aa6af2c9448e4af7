/*
 * Splits one command line into arguments: the program name is read first, quoted or up to a blank,
 * then a loop where each quote toggles quoted mode, unquoted blanks end an argument and backslash
 * runs are counted before a quote decides how many to keep.
 */
#include "platform/command_line.h"

namespace qintara::platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  // The program name.
  std::string program;
  if (i < line.size() && line[i] == '"') {
    const size_t close = line.find('"', i + 1);
    const size_t end = close == std::string_view::npos ? line.size() : close;
    program = line.substr(i + 1, end - i - 1);
    i = close == std::string_view::npos ? line.size() : close + 1;
  }
  while (i < line.size() && !isBlank(line[i])) program += line[i++];
  args.push_back(std::move(program));

  std::string arg;
  bool inArgument = false;  // a character or a quote seen since the last blank
  bool quoted = false;
  while (i < line.size()) {
    const char c = line[i];
    if (isBlank(c) && !quoted) {
      if (inArgument) args.push_back(std::move(arg));
      arg.clear();
      inArgument = false;
      ++i;
      continue;
    }
    inArgument = true;
    if (c == '\\') {
      size_t run = 0;
      while (i < line.size() && line[i] == '\\') ++run, ++i;
      const bool beforeQuote = i < line.size() && line[i] == '"';
      // Before a quote, a run of 3 keeps 2 and a run of 2 keeps 1; the quote itself is handled on
      // the next pass.
      arg.append(beforeQuote ? (run + 1) / 2 : run, '\\');
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else {
      arg += c;
    }
    ++i;
  }
  if (inArgument) args.push_back(std::move(arg));
  return args;
}

}  // namespace qintara::platform
