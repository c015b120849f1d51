// The benchmarks' figures for scripts/bench.sh: besides its report for people, each
// benchmark prints every figure on a line of its own, "figure NAME VALUE", NAME
// without blanks and VALUE a plain number.
#pragma once

#include <cstdio>

namespace bench {

inline void print_figure(const char* name, double value) {
  std::printf("figure %s %.6g\n", name, value);
  std::fflush(stdout);
}

}  // namespace bench
