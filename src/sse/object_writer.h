// Fills a JSON object with keys that are all different, in the order given.
// An ordered Json object searches its keys on every insert, which makes a view
// of many keys quadratic to build; the views write each key once, so the
// writer appends without searching.
#pragma once

#include <utility>

#include "base/json.h"

namespace qintara {

class ObjectWriter {
 public:
  // Makes `j` an empty object and writes into it; `j` must outlive the writer.
  explicit ObjectWriter(Json& j)
      : items_(static_cast<Json::object_t::Container&>((j = Json::object()).get_ref<Json::object_t&>())) {}

  // Appends the key; the caller never repeats a key.
  template <class T>
  void operator()(const char* key, T&& value) {
    items_.emplace_back(key, Json(std::forward<T>(value)));
  }

 private:
  Json::object_t::Container& items_;
};

}  // namespace qintara
