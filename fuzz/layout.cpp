// A layout file from any text: refused by the reader or the builder with a reason, or built into
// a node tree that lives one frame on the canvas (update, layout, draw list) and goes; never a
// crash, however deep or strange.
#include <memory>

#include "engine/app.h"
#include "engine/json_read.h"
#include "engine/resources.h"
#include "engine/template.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prismora;
  fuzz::QuietLogs();
  static eng::App app;  // headless, one for the whole run
  static eng::ResourceLoader loader;
  std::string error;
  std::optional<nlohmann::json> j = eng::ParseJson(fuzz::Text(data, size), &error);
  if (!j) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  std::unique_ptr<eng::Node> node = eng::BuildNode(*j, loader, &error);
  if (!node) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  eng::Node* built = app.canvas().AddChild(std::move(node));
  app.Frame(1.f / 60.f);
  built->Destroy();
  app.Frame(1.f / 60.f);
  return 0;
}
