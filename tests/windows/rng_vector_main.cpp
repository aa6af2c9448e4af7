// Prints the first 16 raw outputs of the market generator for seed 20260101,
// one per line, so the Windows build can be compared with the Linux one.
#include <iostream>

#include "rules/prng.h"

int main() {
  qintara::Prng rng(20260101);
  for (int i = 0; i < 16; ++i) std::cout << rng.next() << "\n";
  return 0;
}
