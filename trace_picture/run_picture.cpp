#include "trace_picture/run_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "driver/run_trace.h"

namespace korvanel::picture {
namespace {

using std::chrono::nanoseconds;

// A quoted text of the trace without its quotes and its escaped quotes.
std::string unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') continue;
    out += text[i];
  }
  return out;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The end of a command or program line: "... by INTERPRETER: STATUS after 2.0 ms". The
// status words hold no ": ", the interpreter's name may.
void read_outcome(std::string_view what, Step& step) {
  const std::size_t after = what.rfind(" after ");
  if (after == std::string_view::npos) return;
  if (const auto took = parse_duration_text(what.substr(after + 7))) step.took = *took;
  const std::size_t colon = what.rfind(": ", after);
  const std::size_t by = what.find(") by ");
  if (colon == std::string_view::npos || by == std::string_view::npos || colon < by) return;
  const std::string_view interpreter = what.substr(by + 5, colon - by - 5);
  step.detail = std::string(what.substr(colon + 2, after - colon - 2));
  step.ended_well = step.detail == "exit status 0";
  step.dos_program = interpreter.find(", a DOS program") != std::string_view::npos;
  if (interpreter.find(" not found)") != std::string_view::npos) step.detail += ", not found";
  if (interpreter.find(" not executable)") != std::string_view::npos) step.detail += ", not executable";
  if (interpreter.find(", not run: ") != std::string_view::npos) step.detail += ", not run";
}

std::string html(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string seconds_label(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, seconds < 1 ? "%.3f s" : seconds < 10 ? "%.2f s" : "%.1f s", seconds);
  return text;
}

// A step of 1, 2 or 5 times a power of ten, for about five ticks over `length` seconds.
double tick_step(double length) {
  const double rough = length / 5;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0})
    if (rough <= factor * power) return factor * power;
  return 10 * power;
}

// The page's colours: a host program, a DOS program, the interpreter's own commands,
// a file found, a file missing, the ending.
constexpr const char* kHostColour = "#2f6db5";
constexpr const char* kDosColour = "#d9822b";
constexpr const char* kCommandColour = "#9aa3ad";
constexpr const char* kFoundColour = "#2e9d4f";
constexpr const char* kMissingColour = "#c8322f";
constexpr const char* kEndingColour = "#fbe3e2";

}  // namespace

Run read_run(std::string_view trace_text) {
  Run run;
  std::size_t at = 0;
  while (at < trace_text.size()) {
    std::size_t end = trace_text.find('\n', at);
    if (end == std::string_view::npos) end = trace_text.size();
    const std::optional<TraceLine> line = parse_trace_line(trace_text.substr(at, end - at));
    at = end + 1;
    if (!line) continue;
    const std::string_view what = line->what;
    Step step;
    step.at = line->time;
    run.length = std::max(run.length, line->time);
    if (line->kind == "start") {
      run.started = line->what;
      continue;
    } else if (line->kind == "program") {
      step.kind = Step::Kind::Program;
      const std::size_t comma = what.find(", tail ");
      const std::size_t text = what.find(", text ");
      step.label = std::string(what.substr(0, comma));
      if (comma != std::string_view::npos && text != std::string_view::npos) {
        const std::string tail = trimmed(unquoted(what.substr(comma + 7, text - comma - 7)));
        if (!tail.empty()) step.label += " " + tail;
      }
      read_outcome(what, step);
    } else if (line->kind == "command") {
      step.kind = Step::Kind::Command;
      const std::size_t quote_end = what.rfind("\" (", what.find(") by "));
      step.label = trimmed(unquoted(what.substr(0, quote_end == std::string_view::npos ? 0 : quote_end + 1)));
      read_outcome(what, step);
    } else if (line->kind == "exists") {
      step.kind = Step::Kind::Test;
      const std::size_t colon = what.find(": ");
      step.label = std::string(what.substr(0, colon));
      step.detail = colon == std::string_view::npos ? "" : std::string(what.substr(colon + 2));
      step.ended_well = step.detail.starts_with("yes");
    } else if (line->kind == "chain") {
      step.kind = Step::Kind::Chain;
      step.label = line->what;
    } else if (line->kind == "screen" || line->kind == "keyboard") {
      step.kind = line->kind == "screen" ? Step::Kind::Screen : Step::Kind::Keyboard;
      step.label = line->kind;
      step.detail = line->what;
    } else if (line->kind == "file" || line->kind == "import") {
      step.kind = line->kind == "file" ? Step::Kind::File : Step::Kind::Import;
      step.label = line->kind;
      step.detail = line->what;
    } else if (line->kind == "ending") {
      step.kind = Step::Kind::Ending;
      step.label = "ending";
      step.detail = line->what;
      run.ending = line->what;
    } else if (line->kind == "error") {
      step.kind = Step::Kind::Error;
      step.label = "run-time error";
      step.detail = line->what;
    } else if (line->kind == "exit") {
      step.kind = Step::Kind::Exit;
      step.label = "exit";
      step.detail = line->what;
      run.exit = line->what;
    } else {
      continue;
    }
    run.steps.push_back(std::move(step));
  }
  return run;
}

std::string page(const Run& run, std::string_view trace_name) {
  // Three columns: the step's name, the time line, what came of it.
  constexpr double kLabelWidth = 300, kLineLeft = 310, kLineWidth = 640, kDetailLeft = 965, kWidth = 1560;
  constexpr double kRow = 20, kTop = 40;
  const double length = std::max(std::chrono::duration<double>(run.length).count(), 0.001);
  const auto x_of = [&](nanoseconds t) { return kLineLeft + std::chrono::duration<double>(t).count() / length * kLineWidth; };

  int programs = 0, dos_programs = 0, tests = 0;
  for (const Step& step : run.steps) {
    if (step.kind == Step::Kind::Program) ++programs, dos_programs += step.dos_program;
    if (step.kind == Step::Kind::Test) ++tests;
  }
  const double height = kTop + kRow * static_cast<double>(run.steps.size()) + 20;

  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<title>Run of " << html(run.started) << "</title>\n"
      << "<style>\nbody{font-family:sans-serif;margin:16px;color:#222;background:#fff}\n"
      << "h1{font-size:18px;margin:0 0 8px}\n.summary{font-size:14px;margin:4px 0}\n"
      << ".ending{background:" << kEndingColour << ";border-left:6px solid " << kMissingColour
      << ";padding:6px 10px;margin:8px 0;font-size:15px}\n"
      << ".legend span{display:inline-block;margin-right:16px;font-size:13px}\n"
      << ".legend i{display:inline-block;width:14px;height:10px;margin-right:4px;vertical-align:middle}\n"
      << "svg text{font-family:monospace;font-size:12px}\n</style>\n</head>\n<body>\n"
      << "<h1>Run of " << html(run.started) << "</h1>\n"
      << "<p class=\"summary\">From the trace " << html(trace_name) << ": " << programs << " programs ("
      << programs - dos_programs << " host, " << dos_programs << " DOS), " << tests << " file tests, "
      << seconds_label(length) << " in all.</p>\n"
      << "<p class=\"ending\" id=\"ending\"><b>How the run ended:</b> "
      << html(run.ending.empty() ? "the trace names no ending" : run.ending)
      << (run.exit.empty() ? std::string() : "; exit: " + html(run.exit)) << "</p>\n"
      << "<p class=\"legend\"><span><i style=\"background:" << kHostColour << "\"></i>host program</span>"
      << "<span><i style=\"background:" << kDosColour << "\"></i>DOS program</span>"
      << "<span><i style=\"background:" << kCommandColour << "\"></i>interpreter's own command</span>"
      << "<span><i style=\"background:" << kFoundColour << "\"></i>file there</span>"
      << "<span><i style=\"background:" << kMissingColour << "\"></i>file missing</span></p>\n";

  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << number(height)
      << "\" viewBox=\"0 0 " << kWidth << " " << number(height) << "\">\n";
  // The time axis.
  const double step = tick_step(length);
  for (double t = 0; t <= length + step / 2; t += step) {
    const double x = kLineLeft + t / length * kLineWidth;
    out << "<line x1=\"" << number(x) << "\" y1=\"" << kTop - 8 << "\" x2=\"" << number(x) << "\" y2=\""
        << number(height - 20) << "\" stroke=\"#e4e7ea\"/>\n"
        << "<text x=\"" << number(x) << "\" y=\"" << kTop - 14 << "\" text-anchor=\"middle\">" << seconds_label(t)
        << "</text>\n";
  }
  double y = kTop;
  for (const Step& s : run.steps) {
    const double middle = y + kRow / 2;
    const std::string label = html(s.label);
    const std::string detail = html(s.detail);
    switch (s.kind) {
      case Step::Kind::Chain:
        out << "<rect x=\"0\" y=\"" << number(y + 1) << "\" width=\"" << kWidth << "\" height=\"" << kRow - 2
            << "\" fill=\"#eef2f7\"/>\n<text x=\"4\" y=\"" << number(middle + 4) << "\" font-weight=\"bold\">"
            << label << "</text>\n";
        break;
      case Step::Kind::Program:
      case Step::Kind::Command: {
        const double x0 = x_of(s.at - s.took);
        const double width = std::max(2.0, x_of(s.at) - x0);
        const char* colour = s.kind == Step::Kind::Command ? kCommandColour : s.dos_program ? kDosColour : kHostColour;
        const double bar = s.kind == Step::Kind::Command ? 6 : 12;
        out << "<g class=\"" << (s.kind == Step::Kind::Program ? "program" : "command") << "\"><title>" << label
            << ": " << detail << " after " << duration_text(s.took) << "</title>\n"
            << "<text x=\"" << kLabelWidth << "\" y=\"" << number(middle + 4) << "\" text-anchor=\"end\""
            << (s.kind == Step::Kind::Program ? " font-weight=\"bold\"" : " fill=\"#555\"") << ">" << label
            << "</text>\n<rect x=\"" << number(x0) << "\" y=\"" << number(middle - bar / 2) << "\" width=\""
            << number(width) << "\" height=\"" << bar << "\" fill=\"" << colour << "\"/>\n"
            << "<text x=\"" << kDetailLeft << "\" y=\"" << number(middle + 4) << "\""
            << (s.ended_well ? "" : " fill=\"" + std::string(kMissingColour) + "\"") << ">"
            << (s.kind == Step::Kind::Program ? (s.dos_program ? "DOS, " : "host, ") : "") << duration_text(s.took)
            << ", " << detail << "</text></g>\n";
        break;
      }
      case Step::Kind::Test: {
        const double x = x_of(s.at);
        const char* colour = s.ended_well ? kFoundColour : kMissingColour;
        out << "<g class=\"test\"><text x=\"" << kLabelWidth << "\" y=\"" << number(middle + 4)
            << "\" text-anchor=\"end\">" << label << "?</text>\n<path d=\"M" << number(x) << " " << number(middle - 6)
            << " l6 6 l-6 6 l-6 -6 z\" fill=\"" << colour << "\"/>\n<text x=\"" << kDetailLeft << "\" y=\""
            << number(middle + 4) << "\" fill=\"" << colour << "\">" << detail << "</text></g>\n";
        break;
      }
      case Step::Kind::Ending:
      case Step::Kind::Error:
      case Step::Kind::Exit: {
        const double x = x_of(s.at);
        if (s.kind != Step::Kind::Exit)
          out << "<rect x=\"0\" y=\"" << number(y + 1) << "\" width=\"" << kWidth << "\" height=\"" << kRow - 2
              << "\" fill=\"" << kEndingColour << "\"/>\n<line x1=\"" << number(x) << "\" y1=\"" << kTop << "\" x2=\""
              << number(x) << "\" y2=\"" << number(y + kRow) << "\" stroke=\"" << kMissingColour
              << "\" stroke-dasharray=\"4 3\"/>\n";
        out << "<text x=\"" << kLabelWidth << "\" y=\"" << number(middle + 4) << "\" text-anchor=\"end\" font-weight=\"bold\">"
            << label << "</text>\n<text x=\"" << kLineLeft << "\" y=\"" << number(middle + 4) << "\">" << detail
            << "</text>\n";
        break;
      }
      default:
        out << "<text x=\"" << kLabelWidth << "\" y=\"" << number(middle + 4) << "\" text-anchor=\"end\" fill=\"#777\">"
            << label << "</text>\n<circle cx=\"" << number(x_of(s.at)) << "\" cy=\"" << number(middle)
            << "\" r=\"3\" fill=\"#777\"/>\n<text x=\"" << kDetailLeft << "\" y=\"" << number(middle + 4)
            << "\" fill=\"#555\">" << detail << "</text>\n";
    }
    y += kRow;
  }
  out << "</svg>\n</body>\n</html>\n";
  return out.str();
}

}  // namespace korvanel::picture
