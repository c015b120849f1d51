// Reading the names of one folder's entries, "." and ".." included, in the order the
// file system gives them. Platform code: getdents64 on Linux, readdir elsewhere.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

namespace dosfs {

// Hands each entry's name to `take`. `folder_size` is the folder's st_size, which on
// the common file systems is about the bytes of its entries: the read is sized by it,
// so a folder of 100,000 names is taken in a few calls instead of a hundred. False when
// the folder could not be opened.
bool read_folder_entries(const std::filesystem::path& folder, std::size_t folder_size,
                         const std::function<void(const char* name)>& take);

}  // namespace dosfs
