// The session's mailbox in memory, for tests that play the server's side: the files by
// name, a disk that can be full, and what the captured output gave back to the disk.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox/session/mailbox.h"

namespace dosbox::test_support {

class MemoryMailbox final : public Mailbox {
 public:
  bool put(std::string_view name, std::string_view bytes) override {
    if (refuse_puts) return false;
    files[std::string(name)] = std::string(bytes);
    return true;
  }
  std::string read(std::string_view name, std::size_t limit) override {
    const auto file = files.find(std::string(name));
    return file == files.end() ? std::string() : file->second.substr(0, limit);
  }
  bool has(std::string_view name) override { return files.count(std::string(name)) != 0; }
  void remove(std::string_view name) override { files.erase(std::string(name)); }
  std::unique_ptr<GrowingSource> follow(std::string_view name) override {
    return std::make_unique<Source>(*this, std::string(name));
  }
  bool out_of_room() override { return full; }

  // Adds to the file `name`, as a program writing it does.
  void append(const std::string& name, std::string_view bytes) { files[name] += bytes; }

  std::map<std::string, std::string> files;
  bool full = false;
  bool refuse_puts = false;
  // Each offset before which a followed file was given back, by file.
  std::map<std::string, std::vector<std::uint64_t>> released;

 private:
  class Source final : public GrowingSource {
   public:
    Source(MemoryMailbox& mailbox, std::string name) : mailbox_(mailbox), name_(std::move(name)) {}
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
      const std::string bytes = mailbox_.read(name_, std::string::npos);
      if (offset >= bytes.size()) return 0;
      return bytes.copy(buffer, size, offset);
    }
    void release_before(std::uint64_t offset) override { mailbox_.released[name_].push_back(offset); }

   private:
    MemoryMailbox& mailbox_;
    std::string name_;
  };
};

}  // namespace dosbox::test_support
