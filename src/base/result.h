// Errors as values: a Result holds either a value or a message saying why not.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace qintara {

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Result failure(std::string error) {
    Result r;
    r.error_ = std::move(error);
    return r;
  }
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};

// An operation that succeeds with no value, or fails with a message and,
// for the log, the detail behind it (as LevelDB's Status keeps a second
// message): the message is the sentence a person can act on, the detail says
// what was done to which file and what the system answered.
class Status {
 public:
  static Status success() { return Status(); }
  static Status failure(std::string error, std::string detail = {}) {
    return Status(std::move(error), std::move(detail));
  }
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }
  const std::string& detail() const { return detail_; }
  // The message followed by its detail in brackets, for the log.
  std::string logText() const { return detail_.empty() ? error_ : error_ + " [" + detail_ + "]"; }
  // The same failure told with another message, the detail kept.
  Status withError(std::string error) const { return Status(std::move(error), detail_); }

 private:
  Status() = default;
  Status(std::string error, std::string detail)
      : failed_(true), error_(std::move(error)), detail_(std::move(detail)) {}
  bool failed_ = false;
  std::string error_;
  std::string detail_;
};

}  // namespace qintara
