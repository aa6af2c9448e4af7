// A list whose copies share one buffer until one of them changes.
//
// A company's journals (hundreds of lines) are copied for every save and
// every stage snapshot; sharing makes such a copy a reference count instead
// of hundreds of strings, so it can be taken under the state lock. A change
// copies the buffer only while another copy still holds it.
//
// Every change gives the list a new stamp, unique in the process: two lists
// with the same stamp hold the same entries, which lets a cache of the list's
// text tell at once that it is still current.
//
// One list object is used by one thread at a time (the state lock guards the
// live ones); copies of it may be read by other threads meanwhile.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace qintara {

namespace shared_list_detail {
// A stamp never handed out before (0 is the stamp of every empty list that
// was never changed).
inline uint64_t freshStamp() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace shared_list_detail

template <class T>
class SharedList {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  SharedList() = default;
  SharedList(std::vector<T> items)  // NOLINT: a list reads as its entries
      : buffer_(new Buffer{std::move(items)}), stamp_(shared_list_detail::freshStamp()) {}
  SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}
  SharedList(const SharedList& other) noexcept : buffer_(other.buffer_), stamp_(other.stamp_) {
    if (buffer_) buffer_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedList(SharedList&& other) noexcept
      : buffer_(std::exchange(other.buffer_, nullptr)), stamp_(std::exchange(other.stamp_, 0)) {}
  SharedList& operator=(SharedList other) noexcept {
    std::swap(buffer_, other.buffer_);
    std::swap(stamp_, other.stamp_);
    return *this;
  }
  ~SharedList() { release(); }

  const std::vector<T>& items() const { return buffer_ ? buffer_->items : emptyItems(); }
  size_t size() const { return items().size(); }
  bool empty() const { return items().empty(); }
  const_iterator begin() const { return items().begin(); }
  const_iterator end() const { return items().end(); }
  const T& operator[](size_t i) const { return items()[i]; }
  const T& front() const { return items().front(); }
  const T& back() const { return items().back(); }
  uint64_t stamp() const { return stamp_; }

  void push_back(T item) { own().push_back(std::move(item)); }
  // Drops the oldest entries beyond the last `cap`.
  void keepLast(size_t cap) {
    if (size() <= cap) return;
    std::vector<T>& items = own();
    items.erase(items.begin(), items.end() - static_cast<std::ptrdiff_t>(cap));
  }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.stamp_ == b.stamp_ || a.items() == b.items();
  }
  friend bool operator==(const SharedList& a, const std::vector<T>& b) { return a.items() == b; }

 private:
  struct Buffer {
    std::vector<T> items;
    std::atomic<size_t> refs{1};
  };

  static const std::vector<T>& emptyItems() {
    static const std::vector<T> none;
    return none;
  }

  // The buffer, made this list's own, before a change; the list takes a new
  // stamp. The acquire load pairs with the release of the last other copy,
  // so its reads are done before the buffer is changed in place.
  std::vector<T>& own() {
    if (!buffer_) {
      buffer_ = new Buffer{};
    } else if (buffer_->refs.load(std::memory_order_acquire) != 1) {
      Buffer* copy = new Buffer{buffer_->items};
      release();
      buffer_ = copy;
    }
    stamp_ = shared_list_detail::freshStamp();
    return buffer_->items;
  }

  void release() {
    if (buffer_ && buffer_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete buffer_;
    buffer_ = nullptr;
  }

  Buffer* buffer_ = nullptr;
  uint64_t stamp_ = 0;
};

}  // namespace qintara
