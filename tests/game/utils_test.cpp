// Utilities: which URLs are opened, UUIDs, the version and the Rotate spinner.
#include "platform/utils.h"

#include <cmath>
#include <regex>

#include "engine/resources.h"
#include "engine/template.h"
#include "platform_fixture.h"

namespace prismora::testing {
namespace {

// Checks HostHelper, AppUtils and Rotate by their visible results. The URL test goes by the return
// value and LastOpenedURL, the Rotate test by advancing the app one second and reading the fields
// of the component and its node.
class UtilsTest : public PlatformTest {};

TEST_F(UtilsTest, OpenUrlTakesWebAndMailAddressesOnly) {
  EXPECT_FALSE(HostHelper::OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(HostHelper::OpenURL("--help"));
  EXPECT_TRUE(HostHelper::OpenURL("https://prismora.example/terms"));  // headless: noted, not opened
  EXPECT_EQ(HostHelper::LastOpenedURL(), "https://prismora.example/terms");
}

TEST_F(UtilsTest, UuidsAndVersion) {
  std::string a = AppUtils::CreateUUID(), b = AppUtils::CreateUUID();
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}"))) << a;
  EXPECT_NE(a, b);
  EXPECT_EQ(AppUtils::GetAppVersion(), "1.9.0");
  // Version 4, RFC 4122 variant.
  EXPECT_EQ(a[12], '4');
  // Without dashes the variant digit is at index 16; its top two bits are 10, which leaves 8, 9, a
  // or b.
  EXPECT_NE(std::string("89ab").find(a[16]), std::string::npos) << a;
}

TEST_F(UtilsTest, RotateTurnsItsNodeAHundredDegreesPerSecond) {
  auto* deco = app().canvas().Add<eng::Node>("Deco");
  deco->rotation = 30;
  auto* spin = deco->Add<Rotate>();
  app().Advance(1.f);
  ASSERT_TRUE(spin->started());
  EXPECT_NEAR(spin->angle.y, 100.f, 0.01f);
  EXPECT_FLOAT_EQ(spin->angle.z, 30.f);
  // The turn about y shows as horizontal scale: the cosine of 100 degrees is about -0.17, so past
  // 90 degrees the node is mirrored.
  EXPECT_NEAR(deco->scale.x, std::cos(100.f * 3.14159265f / 180.f), 1e-3);
  EXPECT_FLOAT_EQ(deco->scale.y, 1.f);

  // Layouts can attach it by type.
  nlohmann::json j = {{"name", "Ray"}, {"children", {{{"name", "Rotate"}, {"type", "rotate"}}}}};
  eng::ResourceLoader res;
  std::string error;
  auto node = eng::BuildNode(j, res, &error);
  ASSERT_NE(node, nullptr) << error;
  // Not null only if the type text "rotate" produced a Rotate under that name.
  EXPECT_NE(node->FindAs<Rotate>("Rotate"), nullptr);
}

}  // namespace
}  // namespace prismora::testing
