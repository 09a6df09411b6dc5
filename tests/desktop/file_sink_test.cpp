// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of WAV and FLAC files as written, read back through libsndfile.
#include "desktop/file_sink.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vornaby-file-sink-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

struct Read {
  SF_INFO info{};
  std::vector<short> samples;
};

Read read(const std::string& path) {
  Read r;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
  if (!f) throw std::runtime_error(sf_strerror(nullptr));
  // Until the end, not info.frames: a FLAC header's total of 0 means "unknown".
  short chunk[4096];
  while (const sf_count_t n = sf_read_short(f, chunk, 4096))
    r.samples.insert(r.samples.end(), chunk, chunk + n);
  sf_close(f);
  return r;
}

TEST_F(FileSinkTest, WritesSixteenBitMonoAt48kHzInTheFormatOfTheName) {
  std::vector<float> ramp;
  for (int i = 0; i < 10'000; ++i) ramp.push_back(static_cast<float>(i % 200 - 100) / 100.0f);
  const std::pair<const char*, int> cases[] = {{"a.wav", SF_FORMAT_WAV},
                                               {"b.flac", SF_FORMAT_FLAC},
                                               {"C.WAV", SF_FORMAT_WAV},
                                               {"d.FlaC", SF_FORMAT_FLAC}};
  for (auto [name, major] : cases) {
    desktop::FileSink sink(path(name));
    sink.write(std::span(ramp).first(4000));
    sink.write(std::span(ramp).subspan(4000));
    sink.close();
    const Read r = read(path(name));
    EXPECT_EQ(r.info.format, major | SF_FORMAT_PCM_16) << name;
    EXPECT_EQ(r.info.samplerate, 48'000);
    EXPECT_EQ(r.info.channels, 1);
    ASSERT_EQ(r.samples.size(), ramp.size()) << name;
    for (std::size_t i = 0; i < ramp.size(); ++i)
      ASSERT_EQ(r.samples[i], static_cast<short>(std::lround(ramp[i] * 32767))) << name << " sample " << i;
  }
}

TEST_F(FileSinkTest, AFileLargerThanOneBufferIsWholeWithItsHeader) {
  // The bytes go out before the end, in pieces, and the header is completed afterwards.
  std::vector<float> ramp(6'000'001);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 60'000) / 30'000.0f - 1.0f;
  for (const char* name : {"long.wav", "long.flac"}) {
    desktop::FileSink sink(path(name));
    for (std::size_t at = 0; at < ramp.size(); at += 240'000)
      sink.write(std::span(ramp).subspan(at, std::min<std::size_t>(240'000, ramp.size() - at)));
    sink.close();
    const Read r = read(path(name));
    ASSERT_EQ(r.samples.size(), ramp.size()) << name;
    EXPECT_EQ(fs::file_size(path(name)) > 8u << 20, std::string(name) == "long.wav");
    for (std::size_t i = 0; i < ramp.size(); i += 997)
      ASSERT_EQ(r.samples[i], static_cast<short>(std::lround(ramp[i] * 32767))) << name << " sample " << i;
    EXPECT_EQ(r.samples.back(), static_cast<short>(std::lround(ramp.back() * 32767)));
  }
}

// The header is written first; its total of samples is filled in at close, unless the file's
// start has already gone into a pipe (past 8 MiB), where it stays 0, "unknown". A file it
// can go back in gets it at any size.
TEST_F(FileSinkTest, FlacCountsItsSamplesUnlessAPipeHasTakenItsStart) {
  std::mt19937 random(61);
  std::uniform_real_distribution<float> any(-1.0f, 1.0f);
  for (const std::size_t count : {std::size_t{100'000}, std::size_t{5'000'000}}) {
    std::vector<float> noise(count);
    for (float& v : noise) v = any(random);
    for (const bool pipe : {true, false}) {
      SCOPED_TRACE(std::to_string(count) + (pipe ? " into a pipe" : " into a file"));
      const std::string name = path("out.flac");
      fs::remove(name);
      if (pipe) {
        ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
      }
      std::string got;
      std::thread reader([&] {
        if (!pipe) return;
        std::ifstream in(name, std::ios::binary);
        got.assign(std::istreambuf_iterator<char>(in), {});
      });
      {
        desktop::FileSink sink(name);
        for (std::size_t at = 0; at < count; at += 48'000)
          sink.write(std::span(noise).subspan(at, std::min<std::size_t>(48'000, count - at)));
        sink.close();
      }
      reader.join();
      if (pipe) {
        fs::remove(name);
        std::ofstream(name, std::ios::binary) << got;
      } else {
        std::ifstream in(name, std::ios::binary);
        got.assign(std::istreambuf_iterator<char>(in), {});
      }
      EXPECT_EQ(got.size() > 8u << 20, count > 100'000);
      const Read r = read(name);
      ASSERT_EQ(r.samples.size(), count);
      for (std::size_t i = 0; i < count; i += 7)
        ASSERT_EQ(r.samples[i], static_cast<short>(std::lround(noise[i] * 32767))) << "sample " << i;
      std::uint64_t total = 0;  // the 36 bits that end at byte 26
      for (std::size_t i = 21; i < 26; ++i) total = total << 8 | static_cast<unsigned char>(got[i]);
      EXPECT_EQ(total & 0xF'FFFF'FFFF, pipe && count > 100'000 ? 0 : count);
    }
  }
}

TEST_F(FileSinkTest, RoundsSymmetricallyAndClampsFullScale) {
  const float in[] = {0.25f, -0.25f, 1.5f, -1.5f, 0.0f};
  {
    desktop::FileSink sink(path("r.wav"));
    sink.write(in);
    sink.close();
  }
  EXPECT_EQ(read(path("r.wav")).samples, (std::vector<short>{8192, -8192, 32767, -32767, 0}));
}

TEST_F(FileSinkTest, RefusesOtherNamesWithoutCreatingAFile) {
  for (const char* name : {"x.mp3", "x.wav.txt", "wav", "x."}) {
    try {
      desktop::FileSink sink(path(name));
      ADD_FAILURE() << name << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(".wav or .flac"), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(path(name)));
  }
}

TEST_F(FileSinkTest, UnwritablePathGivesOneLineNamingIt) {
  const std::string bad = path("no/such/dir/out.wav");
  try {
    desktop::FileSink sink(bad);
    FAIL() << "opened " << bad;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("cannot write " + bad + ": ", 0), 0u) << e.what();
  }
}

// Only close() puts the file in place; a sink destroyed before leaves the old file as it was.
TEST_F(FileSinkTest, AnUnfinishedFileLeavesTheOldOneAndNothingElse) {
  {
    desktop::FileSink sink(path("kept.wav"));
    sink.write(std::vector<float>(1000, 0.5f));
    sink.close();
  }
  const Read good = read(path("kept.wav"));
  for (const char* name : {"kept.wav", "new.flac"}) {
    desktop::FileSink sink(path(name));
    sink.write(std::vector<float>(5000, -0.5f));
  }
  EXPECT_EQ(read(path("kept.wav")).samples, good.samples);
  EXPECT_FALSE(fs::exists(path("new.flac")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

}  // namespace
