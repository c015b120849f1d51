// The host's open files by their descriptors: opening a regular file without waiting,
// reading, writing, closing, and a stream over a descriptor. What may be opened under
// which name is decided in folder_files.h; these only carry it out. Platform code:
// file_descriptors_posix.cpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace dosfs {

enum class FileAccess {
  Read,     // links followed
  Rewrite,  // emptied once it is known to be a regular file; a last link not followed
  Append,   // a last link not followed
};

// An existing regular file, close-on-exec. The open never waits (a FIFO put in the
// file's place would wait for a writer or a reader); anything but a regular file is
// refused with EACCES. -1 (errno set) when refused or when the system refused.
int open_regular_file(const std::filesystem::path& path, FileAccess access);

// A file made here and now for writing (appending when asked), so never anything but
// a new regular file: -1 (errno set: EEXIST when the name is taken).
int create_new_file(const std::filesystem::path& path, bool append);

// Up to `capacity` bytes: the count read, 0 at the end, -1 (errno set) on a failure.
// An interrupted read is made again.
std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t capacity);

// Every byte, or false: errno is set when the system failed, 0 when it wrote nothing.
bool write_whole(int descriptor, std::string_view bytes);

bool close_file(int descriptor);

// A stream that owns the descriptor ("ab" when appending, else "wb"); null on failure,
// the descriptor then still open.
std::FILE* stream_for_writing(int descriptor, bool append);
// The descriptor under a stream; -1 when it has none.
int descriptor_of(std::FILE* stream);

// The device that takes every byte written to it and keeps none (DOS's NUL).
std::FILE* open_null_device_for_writing();

}  // namespace dosfs
