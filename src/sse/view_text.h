// The JSON text of one view, held as pieces. Views of the same moment share
// their common pieces (the class-wide keys and the board of every student
// document, one company's view for all its members), so a thousand student
// documents cost one board, and the stream writes the pieces as they are.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qintara {

class ViewText {
 public:
  using Piece = std::shared_ptr<const std::string>;

  explicit ViewText(std::string whole);
  explicit ViewText(std::vector<Piece> pieces);

  const std::vector<Piece>& pieces() const { return pieces_; }
  size_t size() const;
  // The whole text in one string.
  std::string joined() const;

 private:
  std::vector<Piece> pieces_;
};

// One view as handed to the streams; shared by every stream that receives it.
using Payload = std::shared_ptr<const ViewText>;

}  // namespace qintara
