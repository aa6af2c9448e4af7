// The QR code of a text as an SVG document, one user unit per module.
#pragma once

#include <string>
#include <string_view>

namespace qintara {

// The SVG text of the text's QR code with a quiet zone of two modules; a blank
// white square when the text is too long to encode.
std::string renderQRSVG(std::string_view text);

}  // namespace qintara
