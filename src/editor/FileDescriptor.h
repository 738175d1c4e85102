#pragma once

#include <cstddef>
#include <string>

// Whole reads and writes on POSIX file descriptors, retried when a signal interrupts them, and fresh files to write.
namespace zarn {

/// A file descriptor closed when it goes out of scope.
class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  /// Closes now so that a late write error is seen; false when closing failed.
  bool close();

private:
  int fd_;
};

/// Creates a new, empty file at `path` for writing (mode 0666 before the umask) and returns its descriptor, or -1
/// with errno. Whatever stood at that name is unlinked first, a symbolic link as the link itself, and the file is
/// then made with O_EXCL and O_NOFOLLOW: a link planted in the folder, in advance or in between, can never make
/// the launcher write into a file elsewhere.
int createFreshFile(const std::string& path);

/// Reads until `size` bytes arrived, the end of the file or an error; returns the count read.
std::size_t readFully(int fd, unsigned char* buffer, std::size_t size);

/// Writes all `size` bytes; false on an error.
bool writeFully(int fd, const unsigned char* data, std::size_t size);

} // namespace zarn
