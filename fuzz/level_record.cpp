// One level record as the solver and the content tool read it: parsed or refused with a
// message; a parsed record's board is well formed and its rows lay out back to the same tubes.
#include "core/puzzle/level_record.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prismora;
  const size_t kind = fuzz::Pick(data, size, 3);
  std::optional<puzzle::RecordKind> k;
  if (kind == 1) k = puzzle::RecordKind::Level;
  if (kind == 2) k = puzzle::RecordKind::Daily;
  std::string error;
  auto rec = puzzle::parse_record_text(fuzz::Text(data, size), k, &error);
  if (!rec) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(rec->board.check_colour_counts().empty());
  const int tubes = static_cast<int>(rec->board.tube_count());
  auto laid = puzzle::rows_to_tubes(rec->rows, tubes);
  FUZZ_CHECK(static_cast<int>(laid.size()) == tubes);
  return 0;
}
