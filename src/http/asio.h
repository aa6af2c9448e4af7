// The one include of Boost.Asio and Boost.Beast. Boost 1.74 uses std::exchange
// without including <utility>, which GCC 12 in C++20 mode no longer pulls in.
#pragma once

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace qintara {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
}  // namespace qintara
