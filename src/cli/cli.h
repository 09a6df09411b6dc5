// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: parsing it and running the chosen command.
#pragma once

namespace cli {

// Parses the command line and runs the chosen command; returns the exit status.
int run_cli(int argc, char** argv);

}  // namespace cli
