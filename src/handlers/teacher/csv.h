// The class results as a spreadsheet file: one record per seated member of
// every registered company, companies ranked by equity.
#pragma once

#include <string>

#include "http/server.h"
#include "game/records.h"
#include "server/server_context.h"

namespace qintara {

// The whole file: byte order mark, header record and member records.
std::string buildResultsCsv(const Game& game);
// "ERP_<class file id>_Y<year>_P<half>.csv".
std::string resultsCsvFileName(const Game& game);

// GET /api/export.csv (loopback only, any method). The file is built under
// the state lock and sent after the lock is released, so a slow download
// never holds up the class.
http::Handler handleExport(ServerContext& ctx);

}  // namespace qintara
