// Scratch folders for tests that touch real files, and small helpers for files and
// captured output; shared by the interpreter's, the driver's and the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/visible.h"

namespace korvanel::testing {

// A fresh directory under $TMPDIR (or the system's temporary folder: /tmp, or TEMP on
// Windows), removed with everything in it at the end.
// Set KORVANEL_E2E_KEEP to keep it for a look after a failure.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::error_code error;
    const std::filesystem::path base =
        tmp && *tmp ? std::filesystem::path(tmp) : std::filesystem::temp_directory_path(error);
    // A name of its own, made only when it is not taken (create_directory says so).
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = "korvanel-test-";
      for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
      if (std::filesystem::create_directory(base / name, error)) {
        path_ = base / name;
        return;
      }
    }
    throw std::runtime_error("cannot make a scratch folder in " + base.string());
  }
  ~ScratchFolder() {
    if (std::getenv("KORVANEL_E2E_KEEP")) {
      std::fprintf(stderr, "kept scratch directory %s\n", path_.string().c_str());
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A scratch folder that the test works in: the process changes into it and back.
class ScratchDirectory : public ScratchFolder {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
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

}  // namespace korvanel::testing

// The interpreter's tests name these kcmd::testing.
namespace kcmd {
namespace testing = korvanel::testing;
}  // namespace kcmd
namespace dosfs {
namespace testing = korvanel::testing;
}  // namespace dosfs
namespace process {
namespace testing = korvanel::testing;
}  // namespace process
namespace dosbox {
namespace testing = korvanel::testing;
}  // namespace dosbox
