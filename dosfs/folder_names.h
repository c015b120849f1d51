// The names of one folder, kept in memory for the two questions the interpreter asks
// of a folder: which spelling a DOS name has here (case-insensitively, the exact
// spelling first), and which names a wildcard matches. Pure: it holds what it is told
// and never looks at the disk. A folder of 100,000 names answers either question
// without comparing the name with every other one, and takes a name in or out at the
// same cost, so a folder can be kept up to date one change at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosfs {

class FolderNames {
 public:
  // Takes in the names of a whole folder as they are read, each name once: none is
  // compared with another, and the table is built once at the end.
  class Reading {
   public:
    // Room for about this many bytes of names, when the folder's size tells.
    void expect(std::size_t bytes);
    void add(std::string_view name);
    FolderNames done() &&;

   private:
    std::string names_;
    std::vector<std::uint32_t> lengths_;
  };

  // Adding a name that is there, or removing one that is not, changes nothing.
  void add(std::string_view name);
  void remove(std::string_view name);

  // The spelling of `name` here: the exact one when it is there, else the first other
  // spelling in byte order; nullopt when no spelling is there.
  std::optional<std::string> spelling_of(std::string_view name) const;

  // The names that a DOS pattern (no folder part, wildcards allowed) matches, in byte
  // order. Only names DOS could hold are matched (dos_names.h).
  std::vector<std::string> matching(std::string_view pattern) const;

  std::size_t size() const { return present_; }

 private:
  struct Entry {
    std::uint32_t offset;  // into names_
    std::uint32_t length;
    bool present;
  };
  std::string_view name_of(const Entry& entry) const {
    return std::string_view(names_).substr(entry.offset, entry.length);
  }
  // The slots are an open-addressing table over the upper-cased names: every spelling
  // of a name lies on the same run of slots.
  std::size_t first_slot(std::string_view name) const;
  void rebuild(std::size_t slots);
  void insert_slot(std::uint32_t entry_index);

  std::string names_;                 // every name ever added, one after the other
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // 0: empty; otherwise an index into entries_, plus 1
  std::size_t present_ = 0;
};

}  // namespace dosfs
