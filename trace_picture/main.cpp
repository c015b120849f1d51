// korvanel-picture: the picture of a run from its trace, as a page for a browser.
//
//     KORVANEL_TRACE=/tmp/run.trace korvanel
//     korvanel-picture /tmp/run.trace /tmp/run.html
//
// Without a second name the page goes to standard output.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "trace_picture/run_picture.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::fputs("usage: korvanel-picture TRACE-FILE [PAGE.html]\n"
               "Draws the run that a trace (KORVANEL_TRACE) tells as a page for a browser: the\n"
               "programs on a time line, the tests of interchange files, how the route ended.\n",
               argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "korvanel-picture: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const korvanel::picture::Run run = korvanel::picture::read_run(text.str());
  if (run.steps.empty()) {
    std::fprintf(stderr, "korvanel-picture: %s holds no line of a run trace\n", argv[1]);
    return 1;
  }
  const std::string page = korvanel::picture::page(run, argv[1]);
  if (argc == 3) {
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << page;
    out.close();
    if (!out) {
      std::fprintf(stderr, "korvanel-picture: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  std::cout << page << std::flush;
  return std::cout ? 0 : 1;
}
