/*
 * Sends one student action to a live server, sleeping 130 ms before each try and resending, up to
 * five tries, while the reply is the rate-limit message.
 */
#include "support/class_play.h"

#include <chrono>
#include <thread>

namespace qintara::testing {

Json actSpaced(const LiveServer& server, const std::string& token, Json request) {
  request["token"] = token;
  Json reply;
  for (int tries = 0; tries < 5; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(130));
    reply = server.act(request);
    if (reply["msg"] != "操作太快，请稍候") break;
  }
  return reply;
}

}  // namespace qintara::testing
