// SPDX-License-Identifier: MIT
// The desktop's clipboard.
#pragma once

#include <string_view>

namespace orvantis {

class TClipboard {
 public:
  virtual ~TClipboard() = default;
  // Empties the clipboard and places `text` on it as plain text. Raises
  // Exception("Cannot open clipboard") when the clipboard cannot be taken, with
  // the clipboard unchanged.
  virtual void SetAsText(std::string_view text) = 0;
};

// The desktop's own clipboard.
class SystemClipboard final : public TClipboard {
 public:
  void SetAsText(std::string_view text) override;
};

}  // namespace orvantis
