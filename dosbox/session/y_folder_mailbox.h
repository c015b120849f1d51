// The session's mailbox as the emulator sees it: the files in the private folder's
// drive Y:, which the server finds by name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "dosbox/session/mailbox.h"

namespace dosbox {

class YFolderMailbox final : public Mailbox {
 public:
  // `folder` is the host folder mounted as Y:.
  explicit YFolderMailbox(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Written under its staging name, then renamed: a rename is whole, a write is not.
  bool put(std::string_view name, std::string_view bytes) override;
  std::string read(std::string_view name, std::size_t limit) override;
  bool has(std::string_view name) override;
  void remove(std::string_view name) override;
  std::unique_ptr<GrowingSource> follow(std::string_view name) override;
  bool out_of_room() override;

 private:
  std::filesystem::path folder_;
};

// The name a file of the mailbox is written under before it is renamed into place
// ("REQ.BIN" as "req.new"): one the server never looks for.
std::string staging_name(std::string_view name);

}  // namespace dosbox
