// SPDX-License-Identifier: MIT
#include <objbase.h>

#include <cstring>

#include "identifier/guid.h"

namespace orvantis {

// The system's own generator; its GUID in memory is the stored image.
std::int32_t SystemGuidGenerator::Generate(Guid* guid) const {
  GUID made;
  HRESULT result = CoCreateGuid(&made);
  if (result >= 0) std::memcpy(guid->image.data(), &made, sizeof made);
  return result;
}

}  // namespace orvantis
