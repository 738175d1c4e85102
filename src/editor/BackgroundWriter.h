#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace zarn {

/// Writes fixed-size chunks to a file on its own thread, so that producing the next chunks overlaps writing the
/// previous ones. A small ring of buffers is filled by the caller and written in order.
class BackgroundWriter {
public:
  BackgroundWriter(int fd, std::size_t bufferSize);
  /// Writes whatever was handed over, then stops the thread.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  /// The buffer to fill next; waits until its previous content has been written.
  unsigned char* nextBuffer();
  /// Hands the first `size` bytes of the buffer from `nextBuffer` over for writing. False once a write failed.
  bool submit(std::size_t size);
  /// Waits until everything handed over is written; false when any write failed.
  bool finish();

private:
  void run();

  struct Slot {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    bool queued = false;
  };

  const int fd_;
  static constexpr std::size_t kSlotCount = 16;
  std::array<Slot, kSlotCount> slots_;
  std::size_t fillIndex_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool failed_ = false;
  std::thread thread_;
};

} // namespace zarn
