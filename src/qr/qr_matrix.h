// A small QR Code encoder for short texts such as the student address: byte
// mode, error-correction level L, versions 1 to 4, mask pattern 0.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"

namespace qintara {

// The longest text that fits (version 4, level L), in bytes.
inline constexpr size_t kQRMaxBytes = 78;

struct QRMatrix {
  int size = 0;                              // modules per side, 17 + 4 × version
  std::vector<std::vector<bool>> dark;       // [row][column], true = dark
  std::vector<std::vector<bool>> function;   // finder, separator, timing, alignment,
                                             // format areas and the dark module
};

// The module matrix of the text's UTF-8 bytes, or a failure when the text is
// longer than kQRMaxBytes.
Result<QRMatrix> generateQRMatrix(std::string_view text);

}  // namespace qintara
