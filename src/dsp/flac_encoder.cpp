// SPDX-License-Identifier: GPL-3.0-or-later
// The FLAC encoder: frames, fixed predictors, Rice partitions and the stream header.
#include "dsp/flac_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "dsp/format.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The per-sample loops in 8 lanes where the processor has AVX2, chosen when the program
// loads; the same stream either way.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(VORNABY_NO_CLONES)
#define VORNABY_WIDE_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define VORNABY_WIDE_LOOPS
#endif

namespace dsp {

namespace {

// Partitions of 4096 down to 64 samples: down to 16 would make the catalogue 6 % smaller and
// take 40 % longer.
constexpr unsigned kMaxPartitionOrder = 6;
constexpr unsigned kMaxPartitions = 1u << kMaxPartitionOrder;
// The largest parameter of the 4-bit Rice coding (15 is its escape, which is not used).
constexpr unsigned kMaxRiceParameter = 14;
constexpr unsigned kMaxOrder = 4;
// Sync to frame number (at most 7 bytes), the block size (at most 2) and the CRC-8.
constexpr std::size_t kMaxHeaderBytes = 4 + 7 + 2 + 1;
// Room each 8-byte store of the bit writer may reach past a frame's last byte.
constexpr std::size_t kWriterSlack = 8;
// A frame is never larger than its header, a verbatim subframe and the CRC-16.
constexpr std::size_t kMaxFrameBytes = kMaxHeaderBytes + 1 + 2 * FlacEncoder::kBlockSamples + 2;

// The sums of the folded residuals stay below 2^32: a residual of order 4 is at most
// 16 * 32768 in size, folded below 2^20.
static_assert(FlacEncoder::kBlockSamples <= 4096);

struct Crc16Tables {
  // table[k][b]: the CRC (x^16 + x^15 + x^2 + 1) of byte b followed by k zero bytes.
  std::uint16_t table[8][256];
};

constexpr Crc16Tables make_crc16_tables() {
  Crc16Tables t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned crc = b << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1;
    t.table[0][b] = static_cast<std::uint16_t>(crc);
  }
  for (int k = 1; k < 8; ++k)
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned c = t.table[k - 1][b];
      t.table[k][b] = static_cast<std::uint16_t>((c << 8) ^ t.table[0][c >> 8]);
    }
  return t;
}

constexpr Crc16Tables kCrc16 = make_crc16_tables();

// Eight bytes a step, carrying on from `crc`.
std::uint16_t crc16_by_table(unsigned crc, const unsigned char* p, std::size_t count) {
  const auto& t = kCrc16.table;
  for (; count >= 8; count -= 8, p += 8)
    crc = t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
          t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  for (; count > 0; --count, ++p) crc = ((crc << 8) ^ t[0][(crc >> 8) ^ *p]) & 0xFFFF;
  return static_cast<std::uint16_t>(crc);
}

#if defined(__x86_64__) && defined(__GNUC__)
// x^n mod the CRC's polynomial.
constexpr std::uint64_t x_power_mod(int n) {
  std::uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x18005;
  }
  return r;
}

// The message 16 bytes at a time by carry-less multiplication: the first 16 bytes, a
// polynomial of degree < 128, times x^128 (a high and a low half times x^192 and x^128,
// each reduced in advance) and added to the next 16 keep the remainder the CRC comes from;
// the last 16 bytes so folded and the tail go through the table.
__attribute__((target("pclmul,ssse3"))) std::uint16_t crc16_by_folding(const unsigned char* p,
                                                                       std::size_t count) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i k =
      _mm_set_epi64x(static_cast<long long>(x_power_mod(192)), static_cast<long long>(x_power_mod(128)));
  __m128i r = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
  for (p += 16, count -= 16; count >= 16; p += 16, count -= 16) {
    const __m128i next = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
    r = _mm_xor_si128(next,
                      _mm_xor_si128(_mm_clmulepi64_si128(r, k, 0x11), _mm_clmulepi64_si128(r, k, 0x00)));
  }
  unsigned char folded[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(r, reverse));
  return crc16_by_table(crc16_by_table(0, folded, 16), p, count);
}
#endif

// Folding where the processor multiplies carry-lessly: the frame's CRC by the table alone
// would cost as much as its Rice coding.
std::uint16_t crc16(const std::byte* at, std::size_t count) {
  const auto* p = reinterpret_cast<const unsigned char*>(at);
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool folding = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  if (folding && count >= 32) return crc16_by_folding(p, count);
#endif
  return crc16_by_table(0, p, count);
}

// x^8 + x^2 + x + 1, over a frame header's few bytes.
std::uint8_t crc8(const std::byte* at, std::size_t count) {
  unsigned crc = 0;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= std::to_integer<unsigned>(at[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80) ? ((crc << 1) ^ 0x07) & 0xFF : (crc << 1) & 0xFF;
  }
  return static_cast<std::uint8_t>(crc);
}

std::byte* put_be16(std::byte* at, unsigned value) {
  at[0] = static_cast<std::byte>(value >> 8);
  at[1] = static_cast<std::byte>(value);
  return at + 2;
}

// The frame number as FLAC writes it: UTF-8's coding, stretched to 36 bits.
std::byte* put_utf8(std::byte* at, std::uint64_t value) {
  if (value < 0x80) {
    *at = static_cast<std::byte>(value);
    return at + 1;
  }
  int extra = 1;
  while (extra < 6 && value >= (std::uint64_t{1} << (5 * extra + 6))) ++extra;
  const unsigned lead = (0xFF00u >> (extra + 1)) & 0xFF;  // extra + 1 ones, then a zero
  *at++ = static_cast<std::byte>(lead | static_cast<unsigned>(value >> (6 * extra)));
  for (int i = extra - 1; i >= 0; --i) *at++ = static_cast<std::byte>(0x80 | ((value >> (6 * i)) & 0x3F));
  return at;
}

// Bits, most significant first, into bytes: each put stores eight bytes at once and moves
// on by the whole bytes done, so at most 7 bits wait in the accumulator.
class BitWriter {
 public:
  explicit BitWriter(std::byte* at) : at_(at) {}
  // `value` has no bits above `bits`, at most 56.
  void put(std::uint64_t value, unsigned bits) {
    pending_ |= value << (64 - used_ - bits);
    used_ += bits;
    const std::uint64_t big_endian =
        std::endian::native == std::endian::little ? __builtin_bswap64(pending_) : pending_;
    std::memcpy(at_, &big_endian, 8);
    at_ += used_ >> 3;
    pending_ <<= used_ & ~7u;
    used_ &= 7;
  }
  void put_zeros(std::uint64_t count) {
    for (; count > 32; count -= 32) put(0, 32);
    put(0, static_cast<unsigned>(count));
  }
  // The last byte, padded with zeros; returns the end.
  std::byte* finish() { return at_ + (used_ > 0 ? 1 : 0); }

 private:
  std::byte* at_;
  std::uint64_t pending_ = 0;
  unsigned used_ = 0;
};

// Zigzag: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
inline std::uint32_t fold(std::int32_t r) {
  return (static_cast<std::uint32_t>(r) << 1) ^ static_cast<std::uint32_t>(r >> 31);
}

bool all_equal(const std::int16_t* s, std::size_t n) {
  const std::int16_t first = s[0];
  constexpr std::size_t kStep = 64;
  std::size_t i = 0;
  for (; i + kStep <= n; i += kStep) {
    unsigned differ = 0;
    for (std::size_t j = 0; j < kStep; ++j) differ |= static_cast<std::uint16_t>(s[i + j] ^ first);
    if (differ != 0) return false;
  }
  for (; i < n; ++i)
    if (s[i] != first) return false;
  return true;
}

// The folded residuals' sums of the fixed predictors of order 0 to 4, from sample 4 on.
VORNABY_WIDE_LOOPS std::array<std::uint32_t, kMaxOrder + 1> residual_sums(const std::int16_t* x,
                                                                          std::size_t n) {
  std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  for (std::size_t i = kMaxOrder; i < n; ++i) {
    const std::int32_t e0 = x[i];
    const std::int32_t e1 = e0 - x[i - 1];
    const std::int32_t e2 = e1 - (x[i - 1] - x[i - 2]);
    const std::int32_t e3 = e2 - (x[i - 1] - 2 * x[i - 2] + x[i - 3]);
    const std::int32_t e4 = e3 - (x[i - 1] - 3 * x[i - 2] + 3 * x[i - 3] - x[i - 4]);
    s0 += fold(e0);
    s1 += fold(e1);
    s2 += fold(e2);
    s3 += fold(e3);
    s4 += fold(e4);
  }
  return {s0, s1, s2, s3, s4};
}

// The folded residuals of one order at u[order..n).
VORNABY_WIDE_LOOPS void fold_residuals(const std::int16_t* x, std::size_t n, unsigned order,
                                       std::uint32_t* u) {
  switch (order) {
    case 0:
      for (std::size_t i = 0; i < n; ++i) u[i] = fold(x[i]);
      break;
    case 1:
      for (std::size_t i = 1; i < n; ++i) u[i] = fold(x[i] - x[i - 1]);
      break;
    case 2:
      for (std::size_t i = 2; i < n; ++i) u[i] = fold(x[i] - 2 * x[i - 1] + x[i - 2]);
      break;
    case 3:
      for (std::size_t i = 3; i < n; ++i) u[i] = fold(x[i] - 3 * x[i - 1] + 3 * x[i - 2] - x[i - 3]);
      break;
    default:
      for (std::size_t i = 4; i < n; ++i)
        u[i] = fold(x[i] - 4 * x[i - 1] + 6 * x[i - 2] - 4 * x[i - 3] + x[i - 4]);
      break;
  }
}

struct RiceChoice {
  std::uint64_t bits;  // at most what the partition takes: sum(u >> k) <= sum(u) >> k
  unsigned parameter;
};

// The parameter for `count` values summing to `sum`, from the few around log2 of their mean
// (found without a division: log2 of the sum less log2 of the count is it to within one).
RiceChoice choose_parameter(std::uint64_t count, std::uint64_t sum) {
  const int log_ratio = static_cast<int>(std::bit_width(sum)) - static_cast<int>(std::bit_width(count));
  const auto lowest = static_cast<unsigned>(std::clamp(log_ratio - 2, 0, int{kMaxRiceParameter}));
  const unsigned highest = std::min(lowest + 3, kMaxRiceParameter);
  RiceChoice best{~std::uint64_t{0}, 0};
  for (unsigned k = lowest; k <= highest; ++k) {
    const std::uint64_t bits = 4 + count * (k + 1) + (sum >> k);
    if (bits < best.bits) best = {bits, k};
  }
  return best;
}

struct Partitioning {
  std::uint64_t bits = ~std::uint64_t{0};
  unsigned order = 0;
  unsigned parameters[kMaxPartitions];
};

// The partition order and parameters whose estimate is smallest, from the sums of the
// finest partitions merged pairwise.
Partitioning choose_partitions(const std::uint32_t* u, std::size_t n, unsigned predictor_order) {
  unsigned finest = 0;
  while (finest < kMaxPartitionOrder && n % (std::size_t{2} << finest) == 0 &&
         (n >> (finest + 1)) > predictor_order)
    ++finest;
  std::uint64_t sums[kMaxPartitions];
  const std::size_t width = n >> finest;
  for (std::size_t p = 0; p < (std::size_t{1} << finest); ++p) {
    std::uint32_t sum = 0;
    for (std::size_t i = p == 0 ? predictor_order : p * width; i < (p + 1) * width; ++i) sum += u[i];
    sums[p] = sum;
  }
  Partitioning best;
  for (unsigned order = finest + 1; order-- > 0;) {
    const std::size_t parts = std::size_t{1} << order;
    const std::size_t part_width = n >> order;
    if (order < finest)
      for (std::size_t p = 0; p < parts; ++p) sums[p] = sums[2 * p] + sums[2 * p + 1];
    Partitioning candidate;
    candidate.order = order;
    candidate.bits = 0;
    for (std::size_t p = 0; p < parts; ++p) {
      const RiceChoice c = choose_parameter(part_width - (p == 0 ? predictor_order : 0), sums[p]);
      candidate.bits += c.bits;
      candidate.parameters[p] = c.parameter;
    }
    if (candidate.bits < best.bits) best = candidate;
  }
  return best;
}

// Each value's Rice code and its length in bits, in place: the quotient in zeros, a one, then
// the k low bits. Apart from the writer's chain of dependent steps.
VORNABY_WIDE_LOOPS void rice_codes(std::uint32_t* u, std::uint32_t* bits, std::size_t count, unsigned k) {
  const std::uint32_t low = (std::uint32_t{1} << k) - 1;
  const std::uint32_t stop = std::uint32_t{1} << k;
  for (std::size_t i = 0; i < count; ++i) {
    bits[i] = (u[i] >> k) + 1 + k;
    u[i] = stop | (u[i] & low);
  }
}

// Writes the residual's codes; `u` and `scratch` (as long) are used up.
std::byte* put_residual(std::byte* at, std::uint32_t* u, std::uint32_t* scratch, std::size_t n,
                        unsigned predictor_order, const Partitioning& partitions) {
  BitWriter bits(at);
  bits.put(partitions.order, 6);  // two bits of zeros (4-bit parameters), then the order
  const std::size_t parts = std::size_t{1} << partitions.order;
  const std::size_t width = n >> partitions.order;
  for (std::size_t p = 0; p < parts; ++p) {
    const unsigned k = partitions.parameters[p];
    bits.put(k, 4);
    const std::size_t first = p == 0 ? predictor_order : p * width;
    const std::size_t end = (p + 1) * width;
    std::uint32_t* code = u + first;
    std::uint32_t* length = scratch + first;
    const std::size_t count = end - first;
    rice_codes(code, length, count, k);
    auto put_one = [&](std::size_t i) {
      if (length[i] <= 56) {
        bits.put(code[i], length[i]);
      } else {
        bits.put_zeros(length[i] - 1 - k);
        bits.put(code[i], k + 1);
      }
    };
    // Four codes in one put when they fit, else two, which cuts the writer's dependent steps.
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      const std::uint32_t pair_bits = length[i] + length[i + 1],
                          next_pair_bits = length[i + 2] + length[i + 3];
      if (pair_bits + next_pair_bits <= 56) {
        const std::uint64_t pair = std::uint64_t{code[i]} << length[i + 1] | code[i + 1];
        const std::uint64_t next_pair = std::uint64_t{code[i + 2]} << length[i + 3] | code[i + 3];
        bits.put(pair << next_pair_bits | next_pair, pair_bits + next_pair_bits);
        continue;
      }
      for (std::size_t j = i; j < i + 4; j += 2) {
        if (length[j] + length[j + 1] <= 56) {
          bits.put(std::uint64_t{code[j]} << length[j + 1] | code[j + 1], length[j] + length[j + 1]);
        } else {
          put_one(j);
          put_one(j + 1);
        }
      }
    }
    for (; i < count; ++i) put_one(i);
  }
  return bits.finish();
}

}  // namespace

std::span<const std::byte> FlacEncoder::encode(std::span<const std::int16_t> samples) {
  if (complete_) throw std::logic_error("FlacEncoder::encode after the last, shorter block");
  const std::size_t blocks = (samples.size() + kBlockSamples - 1) / kBlockSamples;
  const std::size_t room = blocks * kMaxFrameBytes + kWriterSlack;
  // Left uninitialised, as every byte is written before it is read (new T[n] rather than
  // make_unique_for_overwrite, which the browser build's library lacks).
  if (capacity_ < room) {
    bytes_.reset(new std::byte[room]);
    capacity_ = room;
  }
  if (!work_) work_.reset(new std::uint32_t[2 * kBlockSamples]);
  std::byte* end = bytes_.get();
  for (std::size_t first = 0; first < samples.size(); first += kBlockSamples) {
    const std::size_t count = std::min(kBlockSamples, samples.size() - first);
    std::byte* const frame = end;
    end = encode_block(samples.data() + first, count, frame);
    const auto frame_bytes = static_cast<std::uint32_t>(end - frame);
    min_frame_bytes_ = frames_ == 0 ? frame_bytes : std::min(min_frame_bytes_, frame_bytes);
    max_frame_bytes_ = std::max(max_frame_bytes_, frame_bytes);
    ++frames_;
    if (count < kBlockSamples) complete_ = true;
  }
  samples_ += samples.size();
  return {bytes_.get(), static_cast<std::size_t>(end - bytes_.get())};
}

std::byte* FlacEncoder::encode_block(const std::int16_t* s, std::size_t n, std::byte* out) {
  // The frame header: sync and fixed blocks, the block size's code, 48 kHz, mono, 16 bits.
  static_assert(kSampleRate == 48000 && kBlockSamples == 4096);
  std::byte* at = out;
  const unsigned size_code = n == kBlockSamples ? 12 : n <= 256 ? 6 : 7;
  at = put_be16(at, 0xFFF8);
  *at++ = static_cast<std::byte>(size_code << 4 | 0xA);
  *at++ = std::byte{0x08};
  at = put_utf8(at, frames_);
  if (size_code == 6) *at++ = static_cast<std::byte>(n - 1);
  if (size_code == 7) at = put_be16(at, static_cast<unsigned>(n - 1));
  *at = static_cast<std::byte>(crc8(out, static_cast<std::size_t>(at - out)));
  ++at;

  auto verbatim = [&] {
    *at++ = std::byte{0x02};
    for (std::size_t i = 0; i < n; ++i) at = put_be16(at, static_cast<std::uint16_t>(s[i]));
  };
  if (all_equal(s, n)) {
    *at++ = std::byte{0x00};
    at = put_be16(at, static_cast<std::uint16_t>(s[0]));
  } else if (n <= kMaxOrder) {
    verbatim();
  } else {
    std::uint32_t* u = work_.get();
    std::uint32_t* lengths = work_.get() + kBlockSamples;
    const auto sums = residual_sums(s, n);
    const auto order = static_cast<unsigned>(std::min_element(sums.begin(), sums.end()) - sums.begin());
    fold_residuals(s, n, order, u);
    const Partitioning partitions = choose_partitions(u, n, order);
    if (8 + 16 * order + 6 + partitions.bits >= 8 + 16 * n) {
      verbatim();
    } else {
      *at++ = static_cast<std::byte>(0x10 | order << 1);
      for (unsigned i = 0; i < order; ++i) at = put_be16(at, static_cast<std::uint16_t>(s[i]));
      at = put_residual(at, u, lengths, n, order, partitions);
    }
  }
  return put_be16(at, crc16(out, static_cast<std::size_t>(at - out)));
}

std::array<std::byte, FlacEncoder::kHeaderBytes> FlacEncoder::header(
    const std::array<std::uint8_t, 16>& md5) const {
  std::array<std::byte, kHeaderBytes> h{};
  std::memcpy(h.data(), "fLaC\x80\0\0\x22", 8);  // the last metadata block: STREAMINFO, 34 bytes
  std::byte* at = put_be16(h.data() + 8, kBlockSamples);
  at = put_be16(at, kBlockSamples);
  for (std::uint32_t size : {min_frame_bytes_, max_frame_bytes_}) {
    *at++ = static_cast<std::byte>(size >> 16);
    at = put_be16(at, size & 0xFFFF);
  }
  // 20 bits of rate, 3 of channels less one, 5 of bits less one, 36 of samples (0: unknown).
  const std::uint64_t total = samples_ < (std::uint64_t{1} << 36) ? samples_ : 0;
  const std::uint64_t packed = std::uint64_t{kSampleRate} << 44 | std::uint64_t{15} << 36 | total;
  for (int i = 7; i >= 0; --i) *at++ = static_cast<std::byte>(packed >> (8 * i));
  std::memcpy(at, md5.data(), md5.size());
  return h;
}

}  // namespace dsp
