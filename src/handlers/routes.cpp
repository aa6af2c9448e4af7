#include "handlers/routes.h"

#include "handlers/http_common.h"
#include "handlers/pages/pages.h"
#include "handlers/pages/qr_route.h"
#include "handlers/student/http.h"
#include "handlers/student/peer.h"
#include "handlers/teacher/csv.h"
#include "handlers/teacher/debrief.h"
#include "handlers/teacher/detail.h"
#include "handlers/teacher/frame.h"
#include "handlers/teacher/gradebook.h"
#include "http/local_request.h"
#include "platform/paths.h"
#include "sse/event_stream.h"
#include "base/utf8_path.h"

namespace qintara {
namespace {

// The answer while a pool's queue is full; the request did nothing.
constexpr const char* kMsgServerBusy = "服务器繁忙，请稍后重试";

}  // namespace

std::shared_ptr<http::Router> buildRouter(ServerContext& ctx) {
  auto router = std::make_shared<http::Router>();
  router->setFallback([&ctx](const http::Incoming& in) {
    if (in.path() != "/") return http::plainText(bhttp::status::not_found, "404 page not found");
    return servePage(ctx, "student.html");
  });
  router->setBodyTooLarge([](const http::Incoming& in) { return reply(in, false, kMsgBadRequest); });
  router->add("/teacher", localOnly(ctx, [&ctx](const http::Incoming&) { return servePage(ctx, "teacher.html"); }));
  router->add("/teacher/debrief", localOnly(ctx, [&ctx](const http::Incoming&) { return servePage(ctx, "debrief.html"); }));
  router->add("/screen", localOnly(ctx, [](const http::Incoming&) { return serveHTML(builtinPage("screen.html")); }));
  // A second start on the teacher machine learns the data folder served here
  // and hands over only when it is its own; other computers are not told it.
  router->add("/api/health", [&ctx, folder = pathToUtf8(platform::canonicalFolder(ctx.dataDir))](const http::Incoming& in) {
    Json j = Json::object();
    j["ok"] = true;
    j["app"] = kAppName;
    j["version"] = kAppVersion;
    if (http::isLocalRequest(in, ctx.ownAddresses)) j["dataDir"] = folder;
    return writeJSON(in, j);
  });
  // Everything that takes the state lock runs off the network threads: the
  // students' requests on the workers, the teacher's on the teacher's pool,
  // so that a command's class file, its flush and a slot's file, or a
  // download being built, never hold up a student's action.
  using http::Runs;
  router->add("/api/register", [&ctx](const http::Incoming& in) { return handleRegister(ctx, in); }, Runs::onWorkers);
  router->add("/api/seats", [&ctx](const http::Incoming& in) { return handleReloginSeats(ctx, in); }, Runs::onWorkers);
  router->add("/api/act", [&ctx](const http::Incoming& in) { return handleAct(ctx, in); }, Runs::onWorkers);
  router->add("/api/logs", [&ctx](const http::Incoming& in) { return handleStudentLogs(ctx, in); }, Runs::onWorkers);
  router->add("/api/peer", [&ctx](const http::Incoming& in) { return handlePeerRating(ctx, in); }, Runs::onWorkers);
  router->add("/api/teacher", teacherAuth(ctx, handleTeacher(ctx)), Runs::onTeacherPool);
  router->add("/api/teacher/company", localOnly(ctx, handleTeacherCompanyDetail(ctx)), Runs::onTeacherPool);
  router->add("/api/export.csv", localOnly(ctx, handleExport(ctx)), Runs::onTeacherPool);
  router->add("/api/teacher/debrief", localOnly(ctx, handleTeacherDebrief(ctx)), Runs::onTeacherPool);
  router->add("/api/teacher/gradebook.xlsx", localOnly(ctx, handleGradeBookXlsx(ctx)), Runs::onTeacherPool);
  router->add("/api/teacher/grades", localOnly(ctx, handleGrades(ctx)), Runs::onTeacherPool);
  router->setBusy([](const http::Incoming& in) { return reply(in, false, kMsgServerBusy); });
  router->add("/api/qr.svg", [&ctx](const http::Incoming&) { return serveQRCode(ctx); });
  router->addStream("/events", eventStreamHandler(ctx, ctx.events.get()));
  return router;
}

}  // namespace qintara
