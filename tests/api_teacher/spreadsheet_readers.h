// Two readers of a workbook that share nothing with the program that wrote
// it: openpyxl (Debian's python3-openpyxl) and LibreOffice Calc, which opens
// it headless, recomputes every formula and writes each sheet as CSV.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace qintara::testing {

// The first Python that has openpyxl: the one on PATH, else the system's.
// Empty when neither has it.
std::string pythonWithOpenpyxl();

// Runs a Python script with arguments and parses what it prints as JSON;
// the failure holds its output.
Result<Json> runPythonJSON(const std::string& python, const std::string& script, const std::vector<std::string>& args,
                           const std::filesystem::path& workDir);

using SheetRows = std::vector<std::vector<std::string>>;

// Every sheet of the workbook as LibreOffice shows it (cells as formatted),
// by sheet name, after recomputing its formulas on load.
Result<std::map<std::string, SheetRows>> libreOfficeSheets(const std::filesystem::path& workbook,
                                                            const std::filesystem::path& workDir);

}  // namespace qintara::testing
