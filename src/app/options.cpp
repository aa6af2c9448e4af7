/*
 * Parses command-line words into Options, reading from the first element. Parsing stops at "--" or
 * at the first word that is not an option, and any later words are ignored. Names may start with
 * one dash or two, and a value may follow as "=value" or as the next word. Help returns at once.
 * Any error returns the message together with the options read so far.
 */
#include "app/options.h"

#include <charconv>

namespace qintara {
namespace {

bool parseInt(const std::string& text, int& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Rejects empty text and any trailing characters, so "80x" fails.
  return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

bool parseBool(const std::string& text, bool& out) {
  // Only these spellings are accepted; "yes" or "on" is an error.
  if (text == "1" || text == "t" || text == "T" || text == "true" || text == "TRUE" || text == "True") {
    out = true;
    return true;
  }
  if (text == "0" || text == "f" || text == "F" || text == "false" || text == "FALSE" || text == "False") {
    out = false;
    return true;
  }
  return false;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  // Returns a copy of parsed, with the error outcome and message set, for the caller to return.
  auto fail = [&](std::string message) {
    parsed.outcome = ParsedOptions::Outcome::error;
    parsed.message = std::move(message);
    return parsed;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--") break;
    // A lone "-" also ends the options.
    if (arg.size() < 2 || arg[0] != '-') break;  // first non-option ends the options
    // "--port" and "-port" both give the name "port".
    std::string name = arg.substr(arg[1] == '-' ? 2 : 1);
    std::string value;
    bool hasValue = false;
    // Splits at the first '=', so "-data=a=b" gives the value "a=b".
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    if (name == "h" || name == "help") {
      parsed.outcome = ParsedOptions::Outcome::help;
      return parsed;
    }
    if (name == "no-browser") {
      // The boolean takes a value only in the "=value" form and never consumes the next word.
      if (hasValue && !parseBool(value, o.noBrowser))
        return fail("invalid boolean value \"" + value + "\" for -no-browser");
      if (!hasValue) o.noBrowser = true;
      continue;
    }
    if (name != "port" && name != "data" && name != "preset")
      return fail("flag provided but not defined: -" + name);
    // "-port 9000" takes the next word as the value and skips it in the loop.
    if (!hasValue) {
      if (i + 1 >= args.size()) return fail("flag needs an argument: -" + name);
      value = args[++i];
    }
    if (name == "port") {
      if (!parseInt(value, o.port)) return fail("invalid value \"" + value + "\" for flag -port: parse error");
    } else if (name == "data") {
      o.dataDir = value;
    } else {
      // Only the preset is left here; its text is not checked against the known presets.
      o.preset = value;
    }
  }
  return parsed;
}

std::string usageText(const std::string& programName) {
  return "Usage of " + programName +
         ":\n"
         "  -data string\n"
         "    \t存档数据目录（建议放在 D 盘或 U 盘，避开 C 盘还原卡）\n"
         "  -no-browser\n"
         "    \t启动后不自动打开浏览器\n"
         "  -port int\n"
         "    \t监听端口（被占用时自动顺延至+10） (default 8080)\n"
         "  -preset string\n"
         "    \t默认规则预设：simple 或 classic (default \"simple\")\n";
}

}  // namespace qintara
