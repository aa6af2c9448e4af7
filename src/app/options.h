// The four command-line options, parsed the way the classroom's existing
// shortcuts write them: single-dash names, "-name value" or "-name=value".
#pragma once

#include <string>
#include <vector>

namespace qintara {

struct Options {
  int port = 8080;
  std::string dataDir;  // UTF-8
  std::string preset = "simple";
  bool noBrowser = false;
};

struct ParsedOptions {
  enum class Outcome { run, help, error } outcome = Outcome::run;
  Options options;
  std::string message;  // the error, for Outcome::error
};

ParsedOptions parseOptions(const std::vector<std::string>& args);
// The usage listing printed for -h and for bad options.
std::string usageText(const std::string& programName);

}  // namespace qintara
