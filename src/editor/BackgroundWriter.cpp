/*
 * Passes a ring of 16 buffers between a producer and one writer thread, under one mutex and one
 * condition variable. The producer calls `nextBuffer`, fills the buffer, then calls `submit`,
 * which advances `fillIndex_`. `run` follows behind with its own index, writes each queued slot
 * and clears its `queued` flag. A slot is reused only after its write, and `failed_` stays set
 * once any write fails.
 */
#include "editor/BackgroundWriter.h"

#include "editor/FileDescriptor.h"

#include <algorithm>
#include <system_error>

namespace zarn {

BackgroundWriter::BackgroundWriter(int fd, std::size_t bufferSize) : fd_(fd) {
  // Every slot gets its buffer up front, uninitialised, because only bytes the caller filled are
  // written.
  for (Slot& slot : slots_) slot.bytes = std::make_unique_for_overwrite<unsigned char[]>(bufferSize);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // Without a thread of its own, `submit` writes each chunk at once: slower, and just as correct.
  }
}

BackgroundWriter::~BackgroundWriter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

unsigned char* BackgroundWriter::nextBuffer() {
  std::unique_lock lock(mutex_);
  Slot& slot = slots_[fillIndex_];
  changed_.wait(lock, [&] { return !slot.queued; });
  return slot.bytes.get();
}

bool BackgroundWriter::submit(std::size_t size) {
  if (!thread_.joinable()) {
    failed_ = failed_ || !writeFully(fd_, slots_[fillIndex_].bytes.get(), size);
    return !failed_;
  }
  {
    std::lock_guard lock(mutex_);
    if (failed_) return false;
    slots_[fillIndex_].size = size;
    slots_[fillIndex_].queued = true;
    fillIndex_ = (fillIndex_ + 1) % kSlotCount;
  }
  changed_.notify_all();
  return true;
}

bool BackgroundWriter::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    return std::none_of(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.queued; });
  });
  return !failed_;
}

void BackgroundWriter::run() {
  std::size_t writeIndex = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    Slot& slot = slots_[writeIndex];
    changed_.wait(lock, [&] { return slot.queued || stopping_; });
    // This is reached only with `stopping_` set and this slot empty. Slots are filled and written
    // in the same order, so an empty slot here means no later slot is queued either.
    if (!slot.queued) return;
    // Slots are written in the order they were handed over; the lock is not held while writing.
    lock.unlock();
    const bool written = writeFully(fd_, slot.bytes.get(), slot.size);
    lock.lock();
    failed_ = failed_ || !written;
    slot.queued = false;
    writeIndex = (writeIndex + 1) % kSlotCount;
    changed_.notify_all();
  }
}

} // namespace zarn
