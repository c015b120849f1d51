// A fresh directory under /tmp that a test works in: the process changes into it and
// back, and it is removed afterwards. Plus small helpers for files and captured output.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace kcmd::testing {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    char name[] = "/tmp/kcmd-test-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

inline void write_file(const std::filesystem::path& path, std::string_view contents,
                       std::filesystem::perms mode = std::filesystem::perms(0644)) {
  std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
  std::filesystem::permissions(path, mode);
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// A stream whose file a child process can write into too; text() reads all of it.
class CapturedStream {
 public:
  CapturedStream() : file_(std::tmpfile()) {}
  ~CapturedStream() { std::fclose(file_); }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* file() const { return file_; }
  std::string text() const {
    std::fflush(file_);
    std::string contents;
    char buffer[4096];
    std::rewind(file_);
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file_)) contents.append(buffer, n);
    return contents;
  }

 private:
  std::FILE* file_;
};

// Blanks shown as '·' so a table case with a wrong blank is visible in the message.
inline std::string visible(std::string_view text) {
  std::string shown = "\"";
  for (char c : text) {
    if (c == ' ') shown += "\xC2\xB7";
    else if (c == '\t') shown += "\\t";
    else if (c == '\n') shown += "\\n";
    else shown += c;
  }
  return shown + "\"";
}

}  // namespace kcmd::testing
