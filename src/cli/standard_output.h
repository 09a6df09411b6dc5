// SPDX-License-Identifier: GPL-3.0-or-later
// Checking that standard output was written.
#pragma once

namespace cli {

// Flushes standard output and checks every write to it succeeded; when one failed, one line on
// stderr naming the cause ("vornaby: cannot write standard output: No space left on device")
// and status 1, else `status`.
int checked_output(int status);

}  // namespace cli
