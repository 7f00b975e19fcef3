// A one-shot answer cell: one thread (or a GTK callback) answers once, another
// waits for the answer, with or without a bound. The cell is shared
// (std::shared_ptr) by both sides, so an answer that comes after the waiter
// gave up lands in a cell that is still there and is dropped with it.
//
// The answering side may also close the cell without an answer, which wakes
// the waiter at once; OneShotSender does that when it is destroyed unsent
// (a task dropped unrun, a thread that died of a failure), so a waiter never
// waits for an answer that cannot come.
//
//   auto cell = std::make_shared<OneShot<std::string>>();
//   post_to_ui([sender = OneShotSender(cell)]() mutable { sender.send(read_it()); });
//   std::optional<std::string> text = cell->wait_for(std::chrono::seconds(2));
//   if (!text) ...  // no answer in time, or none is coming (cell->settled())
//
// Thread rule: any thread; one waiter per cell.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orlisk {

template <class T>
class OneShot {
 public:
  OneShot() = default;
  OneShot(const OneShot&) = delete;
  OneShot& operator=(const OneShot&) = delete;

  // Answers; only the first answer or close counts. False when the cell was
  // already settled.
  bool set(T value) {
    {
      std::lock_guard lock(mu_);
      if (settled_) return false;
      settled_ = true;
      value_.emplace(std::move(value));
    }
    cv_.notify_all();
    return true;
  }

  // Settles the cell with no answer; nothing when it was already settled.
  void close() {
    {
      std::lock_guard lock(mu_);
      if (settled_) return;
      settled_ = true;
    }
    cv_.notify_all();
  }

  // Whether the cell was answered or closed (stays true after the answer is
  // taken).
  bool settled() const {
    std::lock_guard lock(mu_);
    return settled_;
  }

  // Waits until the cell is settled and takes the answer; nothing when it
  // was closed unanswered (or the answer was already taken).
  std::optional<T> wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return settled_; });
    return take();
  }

  // The same with a bound; also nothing when the bound passed first.
  template <class Clock, class Duration>
  std::optional<T> wait_until(std::chrono::time_point<Clock, Duration> deadline) {
    std::unique_lock lock(mu_);
    cv_.wait_until(lock, deadline, [&] { return settled_; });
    return take();
  }
  template <class Rep, class Period>
  std::optional<T> wait_for(std::chrono::duration<Rep, Period> limit) {
    return wait_until(std::chrono::steady_clock::now() + limit);
  }

  // Implementation details follow.
 private:
  std::optional<T> take() {
    std::optional<T> out = std::move(value_);
    value_.reset();
    return out;
  }

  mutable std::mutex mu_;
  std::condition_variable cv_;
  // State below is protected by mu_.
  bool settled_ = false;
  std::optional<T> value_;
};

// The answering side of a cell, movable into a task; closes the cell when
// destroyed without having sent.
template <class T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<OneShot<T>> cell) : cell_(std::move(cell)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&&) = delete;
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;
  ~OneShotSender() {
    if (cell_) cell_->close();
  }

  void send(T value) {
    if (cell_) cell_->set(std::move(value));
  }

 private:
  std::shared_ptr<OneShot<T>> cell_;
};

}  // namespace orlisk
