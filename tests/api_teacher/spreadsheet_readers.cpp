/*
 * Runs outside readers on files the tests produce: Python scripts whose printed JSON is parsed,
 * and a headless LibreOffice conversion of a workbook into one CSV file per sheet, which a small
 * Python script then reads back. Every command goes through the shell, with each path and argument
 * wrapped by quoted and stderr merged into the captured output, so a failure carries the tool's
 * own message. libreOfficeSheets writes a private profile before calling soffice, so its
 * recalculation setting applies, then hands the CSV files to runPythonJSON; both keep their
 * scratch files in the caller's workDir.
 */
#include "api_teacher/spreadsheet_readers.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace qintara::testing {
namespace fs = std::filesystem;
namespace {

// Wraps an argument in single quotes for the shell; an embedded quote closes the string, adds an
// escaped quote and reopens it, so it's.csv becomes 'it'\''s.csv' and reaches the program as one
// word.
std::string quoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// The command's output and whether it exited with 0.
std::pair<std::string, bool> run(const std::string& command) {
  std::string out;
  // Stderr is folded into the pipe so that error messages come back with the output.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {"popen failed", false};
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  // pclose yields the shell's exit status; only zero counts as success, so a script that printed
  // something and then failed still returns false.
  return {out, ::pclose(pipe) == 0};
}

// LibreOffice recomputes the formulas of every Excel file it loads: its
// profile, made for the conversion, says so (OOXMLRecalcMode 0, "always").
constexpr const char* kProfileSettings = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)XML";

// Comma-separated, double quotes, UTF-8 (76), from line 1, cells as shown,
// every sheet into its own file (-1).
constexpr const char* kCsvFilter = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1";

// Takes path and sheet-name pairs as alternating arguments and prints one JSON object mapping each
// name to its rows; ensure_ascii=False keeps non-ASCII cell text as UTF-8 in the output.
constexpr const char* kReadCsvFiles = R"PY(
import csv, json, sys
sheets = {}
for path, name in zip(sys.argv[1::2], sys.argv[2::2]):
    with open(path, encoding='utf-8', newline='') as f:
        sheets[name] = list(csv.reader(f))
print(json.dumps(sheets, ensure_ascii=False))
)PY";

}  // namespace

std::string pythonWithOpenpyxl() {
  // Probes each candidate by importing openpyxl with all output discarded; the first whose import
  // exits with 0 is returned.
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    const std::string probe = std::string(python) + " -c 'import openpyxl' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return "";
}

Result<Json> runPythonJSON(const std::string& python, const std::string& script, const std::vector<std::string>& args,
                           const fs::path& workDir) {
  const fs::path file = workDir / "reader.py";
  // The script always goes to the same file name, so a later call in the same workDir overwrites
  // it.
  std::ofstream(file, std::ios::binary) << script;
  std::string command = python + " " + quoted(file.string());
  for (const std::string& arg : args) command += " " + quoted(arg);
  auto [out, ok] = run(command);
  // A nonzero exit and unparseable output both fail with the raw output, which holds any Python
  // traceback.
  if (!ok) return Result<Json>::failure(out);
  auto parsed = parseJSON(out);
  if (!parsed) return Result<Json>::failure(out);
  return *parsed;
}

Result<std::map<std::string, SheetRows>> libreOfficeSheets(const fs::path& workbook, const fs::path& workDir) {
  using Sheets = std::map<std::string, SheetRows>;
  const fs::path profile = workDir / "lo-profile";
  const fs::path outDir = workDir / "lo-out";
  std::error_code ec;
  // Clearing the output folder first keeps CSV files from an earlier conversion in the same
  // workDir from being read as sheets of this workbook.
  fs::remove_all(outDir, ec);
  fs::create_directories(profile / "user", ec);
  fs::create_directories(outDir, ec);
  // The settings go into the user folder of a profile passed with -env:UserInstallation, so the
  // recalculation mode applies only to this conversion.
  std::ofstream(profile / "user" / "registrymodifications.xcu", std::ios::binary) << kProfileSettings;
  const std::string command = "soffice -env:UserInstallation=file://" + profile.string() +
                              " --headless --norestore --convert-to " + quoted(kCsvFilter) + " --outdir " +
                              quoted(outDir.string()) + " " + quoted(workbook.string());
  auto [out, ok] = run(command);
  if (!ok) return Result<Sheets>::failure("soffice: " + out);
  // Each sheet is written as <workbook stem>-<sheet name>.csv.
  const std::string prefix = workbook.stem().string() + "-";
  std::vector<std::string> args;
  for (const auto& entry : fs::directory_iterator(outDir)) {
    const std::string name = entry.path().filename().string();
    // Only files named after this workbook with a .csv extension are taken; the sheet name is the
    // stem after the prefix, so results-Summary.csv for workbook results.xlsx gives sheet Summary.
    if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".csv") continue;
    args.push_back(entry.path().string());
    args.push_back(entry.path().stem().string().substr(prefix.size()));
  }
  // A zero exit with no matching file means the conversion produced nothing; soffice's output is
  // passed on as the reason.
  if (args.empty()) return Result<Sheets>::failure("soffice wrote no sheet: " + out);
  auto read = runPythonJSON("python3", kReadCsvFiles, args, workDir);
  if (!read) return Result<Sheets>::failure(read.error());
  Sheets sheets;
  // Each JSON value is an array of rows of strings and converts directly to SheetRows.
  for (const auto& [name, rows] : read->items()) sheets[name] = rows.get<SheetRows>();
  return sheets;
}

}  // namespace qintara::testing
