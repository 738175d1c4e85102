#pragma once

#include <cstddef>

// Whole reads and writes on POSIX file descriptors, retried when a signal interrupts them.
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

/// Reads until `size` bytes arrived, the end of the file or an error; returns the count read.
std::size_t readFully(int fd, unsigned char* buffer, std::size_t size);

/// Writes all `size` bytes; false on an error.
bool writeFully(int fd, const unsigned char* data, std::size_t size);

} // namespace zarn
