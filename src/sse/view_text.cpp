#include "sse/view_text.h"

#include <functional>

namespace qintara {
namespace {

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

KeyText::KeyText(std::string_view key, std::string_view valueText)
    : text_(memberText(key, valueText)), keySize_(key.size()), hash_(std::hash<std::string_view>{}(text_)) {}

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
