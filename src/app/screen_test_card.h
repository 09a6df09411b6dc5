#pragma once

namespace app {

// The test card of --screen-test as it first shows, with no key typed yet, drawn through the
// BIOS of the machine bound to this thread.
void draw_screen_test_card();

}  // namespace app
