#pragma once

#include <functional>
#include <mutex>

namespace zarn {

/// Lets a worker thread end the window's rest, so that a frame shows what it published. The window sleeps
/// without a time-out, so every change made elsewhere must come through here. Only a rest is ended: while the
/// window waits for a paced frame, requests are noted for that frame and wake nothing, so that a worker publishing
/// a thousand times a second costs the window no more than its pace.
class WindowWake {
public:
  /// Any thread. Asks for a frame; requests that come before the window reads them count once, and end its rest
  /// at most once.
  void request();

  /// The window's side: how to end its event wait from another thread, and when to stop (the window is gone).
  void connect(std::function<void()> post);
  void disconnect();
  /// Whether a frame was asked for since the last call; the next request then ends the wait again. Called before a
  /// frame reads what the workers published, so that nothing published after it goes unseen.
  bool takeRequest();
  /// Whether a frame was asked for and not yet taken; leaves the request in place.
  bool pending();
  /// The window is about to sleep without a time-out: false, and no rest, when a frame was asked for already;
  /// otherwise the next request ends the rest. `endRest` once the sleep is over.
  bool beginRest();
  void endRest();

private:
  std::mutex mutex_;
  std::function<void()> post_;
  bool requested_ = false;
  /// The window sleeps without a time-out and no request has ended that yet.
  bool resting_ = false;
};

} // namespace zarn
