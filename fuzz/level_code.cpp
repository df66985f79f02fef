// A level code as a player types or pastes it: read or refused with a message; a code that reads
// is a playable level whose own code is the same symbols (the written form is canonical).
#include "core/puzzle/level_code.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prismora;
  const std::string text = fuzz::Text(data, size);
  puzzle::DecodedCode d = puzzle::decode_level_code(text);
  if (!d.level) {
    FUZZ_CHECK(d.error != puzzle::CodeError::None);
    FUZZ_CHECK(!d.message.empty());
    return 0;
  }
  FUZZ_CHECK(d.error == puzzle::CodeError::None && d.version == puzzle::kCodeVersion);
  FUZZ_CHECK(puzzle::check_code_level(*d.level).empty());
  FUZZ_CHECK(puzzle::code_level_board(*d.level).has_value());
  auto again = puzzle::encode_level_code(*d.level);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(puzzle::normalise_code(*again) == puzzle::normalise_code(text));
  return 0;
}
