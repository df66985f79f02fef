// Script lines: parsed into commands or refused naming the line; never a crash.
#include "engine/script.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<eng::ScriptCommand> cmds;
  std::string error;
  if (!eng::ParseScript(prismora::fuzz::Text(data, size), &cmds, &error)) {
    FUZZ_CHECK(error.rfind("script line ", 0) == 0);
    return 0;
  }
  for (const auto& c : cmds) {
    FUZZ_CHECK(c.line >= 1);
    if (c.kind == eng::ScriptCommand::Kind::Wait) FUZZ_CHECK(c.seconds >= 0);
  }
  return 0;
}
