#include "audio/pcm16.h"

#include <cmath>

namespace audio {

// Built with -fno-trapping-math (src/CMakeLists.txt), which lets GCC turn the clamp into
// masks and vectorise the loop; the results are the same, only floating-point traps are
// assumed off, as they always are here.
void to_pcm16(const float* __restrict in, std::size_t count, std::int16_t* __restrict out) {
  for (std::size_t i = 0; i < count; ++i) {
    // Scaling first and clamping to +-32767 gives what clamping to +-1 first does: the
    // product is monotonic and 1 * 32767 is exact.
    float y = in[i] * 32767.0f;
    y = y < -32767.0f ? -32767.0f : y;
    y = y > 32767.0f ? 32767.0f : y;
    // Just under one half with y's sign, then truncation: halves go away from zero, and a
    // value just under a half stays below it where adding 0.5 would round it up to 1.
    out[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(y + std::copysign(0.49999997f, y)));
  }
}

}  // namespace audio
