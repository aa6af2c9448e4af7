// A process-wide object that a module above types keeps in the server
// context: the context names its type only by a forward declaration, the
// module makes it on first use (where the type is complete), every thread
// shares it afterwards, and it goes with the context.
#pragma once

#include <memory>
#include <mutex>

namespace qintara {

template <class T>
class ContextPart {
 public:
  T& get() const {
    std::call_once(made_, [this] { part_ = std::make_shared<T>(); });
    return *part_;
  }

 private:
  mutable std::once_flag made_;
  mutable std::shared_ptr<T> part_;  // shared_ptr: destroyed where T is incomplete
};

}  // namespace qintara
