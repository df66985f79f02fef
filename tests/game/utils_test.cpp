// Utilities: hex, Base64 and MD5 against published vectors, paths and file moves, UTF-8 decoding,
// regular expressions, time helpers and the Rotate spinner.
#include "platform/utils.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/resources.h"
#include "engine/template.h"
#include "platform_fixture.h"

namespace prismora::testing {
namespace {

namespace fs = std::filesystem;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class UtilsTest : public PlatformTest {};

TEST_F(UtilsTest, HexBase64AndMd5) {
  EXPECT_EQ(HostHelper::ByteToHexString({0, 15, 255}), "000fff");
  // RFC 4648 section 10.
  const std::pair<const char*, const char*> b64[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                     {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                     {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, out] : b64) EXPECT_EQ(HostHelper::EncodeBase64(B(in)), out) << in;
  // RFC 1321 appendix A.5.
  EXPECT_EQ(HostHelper::MD5String(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(HostHelper::MD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(HostHelper::MD5Buf(B("message digest")), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(AppUtils::GetMD5Data("abc"), "900150983cd24fb0d6963f7d28e17f72");

  Write(dataDir_ / "f.bin", "abc");
  EXPECT_EQ(HostHelper::GetFileMD5((dataDir_ / "f.bin").string()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(HostHelper::GetFileMD5((dataDir_ / "missing.bin").string()), std::nullopt);
}

TEST_F(UtilsTest, Utf8DecodingReplacesBrokenSequences) {
  EXPECT_EQ(HostHelper::ByteToString(B("caf\xC3\xA9")), "caf\xC3\xA9");
  EXPECT_EQ(HostHelper::ByteToString({'a', 0xFF, 'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(HostHelper::ByteToString({0xC0, 0xAF}), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong '/'
  EXPECT_EQ(HostHelper::ByteToString({0xE2, 0x82}), "\xEF\xBF\xBD\xEF\xBF\xBD");  // cut short
}

TEST_F(UtilsTest, CombinePath) {
  EXPECT_EQ(HostHelper::CombinePath({"only/one/"}), "only/one/");
  EXPECT_EQ(HostHelper::CombinePath({"a", "b", "c.txt"}), "a/b/c.txt");
  EXPECT_EQ(HostHelper::CombinePath({"a", "/abs", "c"}), "/abs/c");
  EXPECT_EQ(HostHelper::CombinePath({}), "");
}

TEST_F(UtilsTest, FilesAndFolders) {
  HostHelper::SetPersistentDataPath(dataDir_.string());
  EXPECT_FALSE(HostHelper::FileExist((dataDir_ / "nope.txt").string()));
  EXPECT_TRUE(HostHelper::FileExist("/somewhere/else/nope.txt"));  // outside the data folder: true
  EXPECT_TRUE(HostHelper::WriteStringToFile((dataDir_ / "deep/er/a.txt").string(), "A"));
  EXPECT_TRUE(HostHelper::FileExist((dataDir_ / "deep/er/a.txt").string()));
  EXPECT_EQ(HostHelper::ReadBytesToFile((dataDir_ / "deep/er/a.txt").string()), B("A"));
  EXPECT_EQ(HostHelper::ReadBytesToFile((dataDir_ / "missing").string()), std::nullopt);

  // Copy refuses to overwrite; move replaces.
  EXPECT_TRUE(HostHelper::CopyFile((dataDir_ / "deep/er/a.txt").string(), (dataDir_ / "copy/a.txt").string()));
  EXPECT_FALSE(HostHelper::CopyFile((dataDir_ / "deep/er/a.txt").string(), (dataDir_ / "copy/a.txt").string()));
  Write(dataDir_ / "b.txt", "B");
  EXPECT_TRUE(HostHelper::MoveFile((dataDir_ / "b.txt").string(), (dataDir_ / "copy/a.txt").string()));
  EXPECT_EQ(Read(dataDir_ / "copy/a.txt"), "B");
  EXPECT_FALSE(fs::exists(dataDir_ / "b.txt"));

  // MoveDirectory: every file at every depth, existing targets replaced, the source removed.
  Write(dataDir_ / "src/1.txt", "one");
  Write(dataDir_ / "src/sub/2.txt", "two");
  Write(dataDir_ / "dst/1.txt", "old");
  HostHelper::MoveDir((dataDir_ / "src").string(), (dataDir_ / "dst").string());
  EXPECT_EQ(Read(dataDir_ / "dst/1.txt"), "one");
  EXPECT_EQ(Read(dataDir_ / "dst/sub/2.txt"), "two");
  EXPECT_FALSE(fs::exists(dataDir_ / "src"));
  EXPECT_TRUE(log_.Contains("Delete : "));
  HostHelper::MoveDir((dataDir_ / "gone").string(), (dataDir_ / "dst").string());  // no source: nothing

  // DeleteDirectory removes the files and keeps the folders.
  HostHelper::DeleteDirectory((dataDir_ / "dst").string());
  EXPECT_TRUE(fs::is_directory(dataDir_ / "dst/sub"));
  EXPECT_FALSE(fs::exists(dataDir_ / "dst/sub/2.txt"));
  EXPECT_FALSE(fs::exists(dataDir_ / "dst/1.txt"));

  HostHelper::DeleteFile((dataDir_ / "copy/a.txt").string());
  EXPECT_FALSE(fs::exists(dataDir_ / "copy/a.txt"));
  EXPECT_TRUE(HostHelper::ResourcesLoadText("layouts/QuickBreakPanel").has_value());
  EXPECT_FALSE(HostHelper::ResourcesLoadText("layouts/NoSuchThing").has_value());
}

TEST_F(UtilsTest, RegexAndUrls) {
  EXPECT_FALSE(HostHelper::RegexMatch("a\nb", "^b$", false));
  EXPECT_TRUE(HostHelper::RegexMatch("a\nb", "^b$", true));
  EXPECT_TRUE(HostHelper::RegexMatch("Player12345", "\\d{5}", false));
  EXPECT_FALSE(HostHelper::RegexMatch("x", "(", false));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "RegexMatch: invalid pattern"));

  EXPECT_FALSE(HostHelper::OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(HostHelper::OpenURL("--help"));
  EXPECT_TRUE(HostHelper::OpenURL("https://prismora.example/terms"));  // headless: noted, not opened
  EXPECT_EQ(HostHelper::LastOpenedURL(), "https://prismora.example/terms");
  HostHelper::CopyToClipboard("Player123");
  EXPECT_EQ(HostHelper::LastClipboardText(), "Player123");
}

TEST_F(UtilsTest, TimeIdsAndVersion) {
  EXPECT_EQ(HostHelper::unixStartTime, 62135596800000LL);
  EXPECT_EQ(HostHelper::GetUnixTime(HostHelper::unixStartTime), 0);
  int64_t sys = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  EXPECT_NEAR(static_cast<double>(HostHelper::CurrentUnixTime()), static_cast<double>(sys), 1000.0);
  int64_t id = HostHelper::GenerateId6w();
  EXPECT_GE(id, INT32_MIN);
  EXPECT_LE(id, INT32_MAX);

  std::string a = AppUtils::CreateUUID(), b = AppUtils::CreateUUID();
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}"))) << a;
  EXPECT_NE(a, b);
  EXPECT_EQ(AppUtils::GetAppVersion(), "1.9.0");
  EXPECT_STREQ(HostHelper::platform, "android");
  EXPECT_STREQ(HostHelper::hotfix_language, "en");
}

TEST_F(UtilsTest, RotateTurnsItsNodeAHundredDegreesPerSecond) {
  auto* deco = app().canvas().Add<eng::Node>("Deco");
  deco->rotation = 30;
  auto* spin = deco->Add<Rotate>();
  app().Advance(1.f);
  ASSERT_TRUE(spin->started());
  EXPECT_NEAR(spin->angle.y, 100.f, 0.01f);
  EXPECT_FLOAT_EQ(spin->angle.z, 30.f);
  EXPECT_NEAR(deco->scale.x, std::cos(100.f * 3.14159265f / 180.f), 1e-3);
  EXPECT_FLOAT_EQ(deco->scale.y, 1.f);

  // Layouts can attach it by type.
  nlohmann::json j = {{"name", "Ray"}, {"children", {{{"name", "Rotate"}, {"type", "rotate"}}}}};
  eng::ResourceLoader res;
  std::string error;
  auto node = eng::BuildNode(j, res, &error);
  ASSERT_NE(node, nullptr) << error;
  EXPECT_NE(node->FindAs<Rotate>("Rotate"), nullptr);
}

}  // namespace
}  // namespace prismora::testing
