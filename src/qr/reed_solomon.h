// Reed-Solomon error correction over GF(256) for QR codes: the generator
// polynomial and the remainder that becomes the error-correction codewords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qintara {

// The generator polynomial of the given degree, (x - α^0)(x - α^1)...(x - α^(n-1))
// with α = 2, modulo x^8 + x^4 + x^3 + x^2 + 1. Returns degree + 1
// coefficients, highest power first (the first is 1).
std::vector<uint8_t> rsGenerator(int degree);

// The `count` error-correction codewords of the data: the remainder of
// data(x) · x^count divided by the generator polynomial of degree `count`.
std::vector<uint8_t> rsRemainder(const std::vector<uint8_t>& data, int count);

}  // namespace qintara
