// An in-memory working directory for unit tests: names match case-insensitively, as
// DOS names do; files can be made unopenable or unwritable to show failure paths. The
// driver's own reads, writes and deletes are logged, in order.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/file_system.h"
#include "tests/support/string_line_source.h"

namespace korvanel::testing {

inline std::string dos_key(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return key;
}

class FakeFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;  // upper-case DOS name -> contents
  std::set<std::string> unreadable;          // open for reading fails (not "missing")
  std::set<std::string> uncreatable;         // open for writing fails
  std::set<std::string> full;                // every write fails, as on a full disk
  // "read NAME", "write NAME" and "delete NAME", NAME as the driver spelled it, for
  // every file opened for reading, opened for writing or removed through this interface.
  std::vector<std::string> log;

  void put(std::string_view name, std::string contents) { files[dos_key(name)] = std::move(contents); }
  bool has(std::string_view name) const { return files.count(dos_key(name)) != 0; }
  const std::string& contents(std::string_view name) const { return files.at(dos_key(name)); }

  bool exists(std::string_view dos_name) override { return has(dos_name); }

  std::unique_ptr<LineSource> open_for_reading(std::string_view dos_name, OpenError& error) override {
    log.push_back("read " + std::string(dos_name));
    const std::string key = dos_key(dos_name);
    if (unreadable.count(key)) {
      error = OpenError::Other;
      return nullptr;
    }
    auto it = files.find(key);
    if (it == files.end()) {
      error = OpenError::Missing;
      return nullptr;
    }
    error = OpenError::None;
    return std::make_unique<StringLineSource>(it->second);
  }

  std::unique_ptr<OutputFile> create_for_writing(std::string_view dos_name) override {
    log.push_back("write " + std::string(dos_name));
    const std::string key = dos_key(dos_name);
    if (uncreatable.count(key)) return nullptr;
    files[key].clear();
    return std::make_unique<Writer>(*this, key);
  }

  bool remove(std::string_view dos_name) override {
    log.push_back("delete " + std::string(dos_name));
    return files.erase(dos_key(dos_name)) != 0;
  }

 private:
  class Writer : public OutputFile {
   public:
    Writer(FakeFileSystem& fs, std::string key) : fs_(fs), key_(std::move(key)) {}
    bool write(std::string_view bytes) override {
      if (fs_.full.count(key_)) return false;
      fs_.files[key_].append(bytes);
      return true;
    }
    bool close() override { return true; }

   private:
    FakeFileSystem& fs_;
    std::string key_;
  };
};

}  // namespace korvanel::testing
