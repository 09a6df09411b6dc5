// SPDX-License-Identifier: GPL-3.0-or-later
// ClockLead: virtual time held a short lead ahead of the host clock.
#include "desktop/clock_lead.h"

#include <algorithm>
#include <cmath>

namespace desktop {

int ClockLead::wait_ms(pc::VTime now) {
  using Ms = std::chrono::duration<double, std::milli>;
  const Clock::time_point host = Clock::now();
  const Ms lead = Ms(pc::to_ms(now - anchor_virtual_)) - (host - anchor_host_);
  if (!anchored_ || lead < -kResync) {
    anchored_ = true;
    anchor_host_ = host;
    anchor_virtual_ = now;
    return 0;
  }
  if (lead <= kMaxLead) return 0;
  // Down to half the lead, so that the run goes on in steps of about 10 ms.
  return std::max(1, static_cast<int>(std::ceil((lead - Ms(kMaxLead) / 2).count())));
}

}  // namespace desktop
