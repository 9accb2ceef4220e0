#include "desktop/clipboard.h"

#include "runtime/exception.h"

namespace orvantis {

namespace {

// No clipboard is reachable yet on this platform.
class UnreachableClipboard : public TClipboard {
 public:
  void SetAsText(std::string_view) override { throw Exception("Cannot open clipboard"); }
};

}  // namespace

TClipboard& Clipboard() {
  static UnreachableClipboard clipboard;
  return clipboard;
}

}  // namespace orvantis
