#pragma once
// Work handed from a thread that reads to the one that stores, a few pieces
// at a time: the storing side never waits for the reading while both cores
// work, and memory stays bounded by the pieces waiting.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace lorvik {

template <typename T>
class HandOverQueue {
 public:
  explicit HandOverQueue(std::size_t mostWaiting) : mostWaiting_(mostWaiting) {}

  // The reading side; false once the storing side has stopped.
  bool Push(T&& item) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.size() < mostWaiting_ || stopped_; });
    if (stopped_) return false;
    waiting_.push_back(std::move(item));
    changed_.notify_all();
    return true;
  }
  // The reading side: nothing more comes.
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  // The storing side; false when nothing more will come.
  bool Pop(T& item) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !waiting_.empty() || closed_; });
    if (waiting_.empty()) return false;
    item = std::move(waiting_.front());
    waiting_.pop_front();
    changed_.notify_all();
    return true;
  }
  // The storing side: it takes nothing more, and the reading side stops.
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  const std::size_t mostWaiting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> waiting_;
  bool stopped_ = false, closed_ = false;
};

}  // namespace lorvik
