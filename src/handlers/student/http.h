// The student endpoints over HTTP: /api/register, /api/seats (the class list
// a student picks a seat from to log back in), /api/act and /api/logs.
// Each decodes before taking the state lock, runs the game logic under it,
// marks the game changed when it changed, and replies with the envelope.
#pragma once

#include "http/server.h"
#include "server/server_context.h"

namespace qintara {

http::Response handleRegister(ServerContext& ctx, const http::Incoming& in);
http::Response handleReloginSeats(ServerContext& ctx, const http::Incoming& in);
http::Response handleAct(ServerContext& ctx, const http::Incoming& in);
http::Response handleStudentLogs(ServerContext& ctx, const http::Incoming& in);

}  // namespace qintara
