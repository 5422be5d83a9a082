// Mock configuration reader: any JSON text either reads or fails with a
// text; reading never crashes and a success reads the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mock/mock_records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = nlohmann::json::parse(data, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  varqo::mock::MockConfig first, second;
  const auto error = varqo::mock::read(value, first);
  if (error) {
    if (error->empty()) std::abort();
    return 0;
  }
  if (varqo::mock::read(value, second) || !(first == second)) std::abort();
  return 0;
}
