#include "sse/view_text.h"

#include <functional>

#include "base/deflate.h"

namespace qintara {
namespace {

// Below this size deflate saves less than a stored block's header costs.
constexpr size_t kSmallestWorthDeflating = 64;

std::string memberText(std::string_view key, std::string_view valueText) {
  std::string text;
  text.reserve(key.size() + valueText.size() + 3);
  text += '"';
  text += key;
  text += "\":";
  text += valueText;
  return text;
}

}  // namespace

KeyText::KeyText(std::string_view key, std::string_view valueText, KeyPatch patch)
    : text_(memberText(key, valueText)),
      keySize_(key.size()),
      hash_(std::hash<std::string_view>{}(text_)),
      patch_(std::move(patch)) {}

const std::string& KeyText::deflated() const {
  std::call_once(deflatedOnce_, [this] {
    if (text_.size() < kSmallestWorthDeflating) return;
    auto piece = deflateBytes(text_, DeflateForm::splicePiece);
    // Sent compressed, the key splits its message's stored run in two: it
    // pays only when it saves more than the second run's header.
    if (piece && piece->size() + kStoredBlockHeader < text_.size()) deflated_ = std::move(*piece);
  });
  return deflated_;
}

KeyTextRef keyText(std::string_view key, std::string_view valueText) {
  return std::make_shared<const KeyText>(key, valueText);
}

KeyTextRef keyJSON(std::string_view key, const Json& value) { return keyText(key, toJSONText(value)); }

ViewText ViewText::ofObject(const Json& object) {
  std::vector<KeyTextRef> keys;
  keys.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(keyJSON(it.key(), it.value()));
  return ViewText(std::move(keys));
}

std::string ViewText::joined() const { return objectText(keys_); }

std::string objectText(const std::vector<KeyTextRef>& keys) {
  size_t size = 2 + keys.size();
  for (const auto& k : keys) size += k->text().size();
  std::string out;
  out.reserve(size);
  out += '{';
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i) out += ',';
    out += keys[i]->text();
  }
  out += '}';
  return out;
}

}  // namespace qintara
