// SPDX-License-Identifier: MIT
// A library that a test module needs and that the test leaves out, as a
// client library that is not installed. Exported, though the build hides
// symbols by default.
extern "C" __attribute__((visibility("default"))) int orvantis_vanishing_library_answer() {
  return 42;
}
