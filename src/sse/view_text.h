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

class KeyText;
using KeyTextRef = std::shared_ptr<const KeyText>;

// How a page that holds an earlier text of a key comes to this one with less:
// a key of its own name (its value says how to apply it) that takes the text
// whose hash is `baseHash` to this text.
struct KeyPatch {
  size_t baseHash = 0;
  KeyTextRef text;
};

// One top-level key of a view: `"key":value` as it stands in the object.
class KeyText {
 public:
  KeyText(std::string_view key, std::string_view valueText, KeyPatch patch = {});

  std::string_view key() const { return std::string_view(text_).substr(1, keySize_); }
  const std::string& text() const { return text_; }
  size_t hash() const { return hash_; }
  // The text as a splice piece of deflate blocks (base/deflate.h), made by
  // the first caller on any thread and kept; empty when compressing would
  // not make the text smaller (small keys) or failed for want of memory:
  // the text then travels in stored blocks.
  const std::string& deflated() const;
  // The patch to this text from the text of hash `writtenHash`, or null when
  // it has none from there.
  KeyTextRef patchFrom(size_t writtenHash) const {
    return patch_.text && patch_.baseHash == writtenHash ? patch_.text : nullptr;
  }

 private:
  std::string text_;
  size_t keySize_;
  size_t hash_;  // of the whole text
  KeyPatch patch_;
  mutable std::once_flag deflatedOnce_;
  mutable std::string deflated_;
};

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
