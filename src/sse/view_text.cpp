#include "sse/view_text.h"

namespace qintara {

ViewText::ViewText(std::string whole) : pieces_{std::make_shared<const std::string>(std::move(whole))} {}

ViewText::ViewText(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

size_t ViewText::size() const {
  size_t n = 0;
  for (const Piece& p : pieces_) n += p->size();
  return n;
}

std::string ViewText::joined() const {
  std::string out;
  out.reserve(size());
  for (const Piece& p : pieces_) out += *p;
  return out;
}

}  // namespace qintara
