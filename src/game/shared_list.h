// A list of immutable chunks that its copies share.
//
// A company's journals (hundreds of entries) are copied for every view tick,
// every save and every stage snapshot. Here a copy is one reference to the
// list's spine, whatever its length. The entries sit in chunks of at most
// kChunkSize that never change once made; a change makes a new spine: an
// append copies the last chunk only (or starts a new one), and dropping the
// oldest entries moves the spine's start without copying any entry. Every
// chunk but the last holds exactly kChunkSize entries.
//
// Nothing a list shares is ever written again, so copies may be read by other
// threads while the list they came from changes; a list object itself is used
// by one thread at a time (the live ones under the state lock).
//
// Every change gives the list a new stamp, unique in the process: two lists
// with the same stamp hold the same entries, which lets a cache of the list's
// text tell at once that it is still current.
#pragma once

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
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
  static constexpr size_t kChunkSize = 16;

  using value_type = T;
  class const_iterator;

  SharedList() = default;
  SharedList(std::vector<T> items) : stamp_(shared_list_detail::freshStamp()) {  // NOLINT: a list reads as its entries
    if (items.empty()) return;
    auto spine = std::make_shared<Spine>();
    spine->size = items.size();
    for (size_t from = 0; from < items.size(); from += kChunkSize) {
      const size_t to = std::min(items.size(), from + kChunkSize);
      auto chunk = std::make_shared<Chunk>();
      chunk->reserve(to - from);
      for (size_t i = from; i < to; ++i) chunk->push_back(std::move(items[i]));
      spine->chunks.push_back(std::move(chunk));
    }
    spine_ = std::move(spine);
  }
  SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

  size_t size() const { return spine_ ? spine_->size : 0; }
  bool empty() const { return size() == 0; }
  const T& operator[](size_t i) const {
    const size_t at = spine_->skip + i;
    return (*spine_->chunks[at / kChunkSize])[at % kChunkSize];
  }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }
  uint64_t stamp() const { return stamp_; }

  // Appends an entry: copies the last chunk (at most kChunkSize - 1 entries),
  // or starts a new one when it is full.
  void push_back(T item) {
    auto spine = spine_ ? std::make_shared<Spine>(*spine_) : std::make_shared<Spine>();
    if (spine->chunks.empty() || spine->chunks.back()->size() == kChunkSize) {
      auto chunk = std::make_shared<Chunk>();
      chunk->reserve(kChunkSize);
      chunk->push_back(std::move(item));
      spine->chunks.push_back(std::move(chunk));
    } else {
      auto chunk = std::make_shared<Chunk>();
      chunk->reserve(kChunkSize);
      *chunk = *spine->chunks.back();
      chunk->push_back(std::move(item));
      spine->chunks.back() = std::move(chunk);
    }
    spine->size += 1;
    replace(std::move(spine));
  }

  // Drops the oldest entries beyond the last `cap`; copies no entry.
  void keepLast(size_t cap) {
    if (size() <= cap) return;
    auto spine = std::make_shared<Spine>(*spine_);
    spine->skip += spine->size - cap;
    spine->size = cap;
    size_t whole = spine->skip / kChunkSize;  // chunks left with no entry of the list
    spine->chunks.erase(spine->chunks.begin(), spine->chunks.begin() + static_cast<std::ptrdiff_t>(whole));
    spine->skip -= whole * kChunkSize;
    replace(cap == 0 ? nullptr : std::move(spine));
  }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.stamp_ == b.stamp_ || (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()));
  }
  friend bool operator==(const SharedList& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

  // Random access, as over a vector: an entry is found from its index.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    reference operator*() const { return (*list_)[at_]; }
    pointer operator->() const { return &(*list_)[at_]; }
    reference operator[](difference_type n) const { return *(*this + n); }
    const_iterator& operator+=(difference_type n) {
      at_ = static_cast<size_t>(static_cast<difference_type>(at_) + n);
      return *this;
    }
    const_iterator& operator-=(difference_type n) { return *this += -n; }
    const_iterator& operator++() { return *this += 1; }
    const_iterator& operator--() { return *this -= 1; }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    const_iterator operator--(int) {
      const_iterator before = *this;
      --*this;
      return before;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

   private:
    friend class SharedList;
    const_iterator(const SharedList* list, size_t at) : list_(list), at_(at) {}
    const SharedList* list_ = nullptr;
    size_t at_ = 0;
  };

 private:
  using Chunk = std::vector<T>;
  struct Spine {
    std::vector<std::shared_ptr<const Chunk>> chunks;
    size_t skip = 0;  // entries at the start of the first chunk that are no longer in the list
    size_t size = 0;
  };

  void replace(std::shared_ptr<const Spine> spine) {
    spine_ = std::move(spine);
    stamp_ = shared_list_detail::freshStamp();
  }

  std::shared_ptr<const Spine> spine_;
  uint64_t stamp_ = 0;
};

}  // namespace qintara
