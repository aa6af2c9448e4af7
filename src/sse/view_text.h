// The JSON text of one view, held as its top-level keys. Views of the same
// moment share their keys' texts (the class-wide keys and the board of every
// student document, one company's view for all its members), so a thousand
// student documents cost one board. Each key's text carries a hash, so that a
// stream can tell cheaply which keys changed since it last wrote them, and
// its compressed form for gzip streams, made once for all of them.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace qintara {

// One top-level key of a view: `"key":value` as it stands in the object.
class KeyText {
 public:
  KeyText(std::string_view key, std::string_view valueText);

  std::string_view key() const { return std::string_view(text_).substr(1, keySize_); }
  const std::string& text() const { return text_; }
  size_t hash() const { return hash_; }
  // The text as a splice piece of deflate blocks (base/deflate.h), made by
  // the first caller on any thread and kept; empty when compressing would
  // not make the text smaller (small keys) or failed for want of memory:
  // the text then travels in stored blocks.
  const std::string& deflated() const;

 private:
  std::string text_;
  size_t keySize_;
  size_t hash_;  // of the whole text
  mutable std::once_flag deflatedOnce_;
  mutable std::string deflated_;
};
using KeyTextRef = std::shared_ptr<const KeyText>;

KeyTextRef keyText(std::string_view key, std::string_view valueText);
// The value encoded as JSON.
KeyTextRef keyJSON(std::string_view key, const Json& value);

class ViewText {
 public:
  // The keys in document order; no key twice.
  explicit ViewText(std::vector<KeyTextRef> keys) : keys_(std::move(keys)) {}
  // One key per member of a JSON object, in its order.
  static ViewText ofObject(const Json& object);

  const std::vector<KeyTextRef>& keys() const { return keys_; }
  // The whole JSON object as text.
  std::string joined() const;

 private:
  std::vector<KeyTextRef> keys_;
};

// One view as handed to the streams; shared by every stream that receives it.
using Payload = std::shared_ptr<const ViewText>;

// The keys of `keys` joined into one JSON object's text.
std::string objectText(const std::vector<KeyTextRef>& keys);

}  // namespace qintara
