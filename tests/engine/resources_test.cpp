// Sprites: the size comes from the file's header at load, the pixels when first drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/resources.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Gives each test its own assets folder with two good pictures, one with only a header and one
// that is plain text, and points the loader at it.
class SpriteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed and the fixture's address make the name differ between runs. That matters because
    // copy_file throws when its target already exists.
    dir_ = fs::temp_directory_path() / ("prismora-sprites-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(dir_ / "sprites" / "G");
    fs::copy_file(fs::path(PRISMORA_SOURCE_DIR) / "assets/sprites/UI/StartBg_0.png", dir_ / "sprites/G/ok.png");
    fs::copy_file(fs::path(PRISMORA_SOURCE_DIR) / "assets/sprites/UI/StartBg_1.png", dir_ / "sprites/G/ok2.png");
    // A PNG header (signature and a 7 x 5 IHDR) followed by nothing a decoder can use.
    std::ofstream bad(dir_ / "sprites/G/bad.png", std::ios::binary);
    // After the 8-byte signature come the chunk length 13, the name IHDR, width 7, height 5, 8
    // bits per channel and colour type 6 (RGBA). The bytes are unsigned because 0x89 does not fit
    // a signed char.
    const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0,    0,   0,   7,   0,    0,    0,    5,    8, 6, 0, 0, 0};
    bad.write(reinterpret_cast<const char*>(head), sizeof head);
    bad << "not image data";
    bad.close();
    std::ofstream(dir_ / "sprites/G/text.png") << "not a png at all";
    // The assets folder is one setting for the whole process, so the old value is kept and put
    // back in TearDown; otherwise later tests would look in a deleted folder.
    previous_ = AssetsDir();
    SetAssetsDir(dir_.string());
  }
  void TearDown() override {
    SetAssetsDir(previous_);
    std::error_code ec;
    // The error_code form does not throw, so a failed clean-up cannot fail the test.
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  std::string previous_;
};

TEST_F(SpriteFiles, PixelsAreDecodedWhenFirstAskedFor) {
  ResourceLoader loader;
  SpriteRef ok = loader.LoadSprite("G", "ok");
  ASSERT_TRUE(ok);
  EXPECT_GT(ok->width, 0);
  EXPECT_GT(ok->height, 0);
  EXPECT_FALSE(ok->pixels_decoded()) << "loading reads the header only";
  ASSERT_NE(ok->Pixels(), nullptr);
  EXPECT_TRUE(ok->pixels_decoded());

  // Several at once (what a frame does), the broken one reported when its pixels are wanted.
  SpriteRef ok2 = loader.LoadSprite("G", "ok2");
  SpriteRef bad = loader.LoadSprite("G", "bad");
  ASSERT_TRUE(ok2 && bad);
  EXPECT_EQ(bad->width, 7);
  EXPECT_EQ(bad->height, 5);
  LogCapture log;
  // The list holds one sprite twice and a null, and both must be accepted.
  DecodeSprites({ok2.get(), bad.get(), ok2.get(), nullptr});
  EXPECT_TRUE(ok2->pixels_decoded());
  EXPECT_NE(ok2->Pixels(), nullptr);
  // For a broken file this means decoding was tried, not that it worked. Asking for the pixels
  // again gives null without a second error line, which is why the count below stays 1.
  EXPECT_TRUE(bad->pixels_decoded());
  EXPECT_EQ(bad->Pixels(), nullptr) << "draws nothing";
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("sprite unreadable: G/bad"));
}

// A file without a PNG header is already refused by LoadSprite, unlike bad.png above, and the log
// tells an unreadable file from a missing one.
TEST_F(SpriteFiles, FilesThatAreNoPngFailAtLoadAsBefore) {
  ResourceLoader loader;
  LogCapture log;
  EXPECT_EQ(loader.LoadSprite("G", "text"), nullptr);
  EXPECT_EQ(loader.LoadSprite("G", "absent"), nullptr);
  EXPECT_TRUE(log.Contains("sprite unreadable: G/text"));
  EXPECT_TRUE(log.Contains("sprite missing: G/absent"));
}

}  // namespace
