/*
 * Judges UTF-8 one sequence at a time. The step function classifies a sequence from its lead byte,
 * and the validator walks the text with it, stopping at the first ill-formed one.
 */
#include "lib/utf8.hpp"

namespace varqo {

Utf8Step utf8_step(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) return {true, 1};
  // Expected length and the range the second byte must fall in.
  std::size_t need = 0;
  // Narrowed after E0 and F0 against overlong forms, after ED against surrogates, after F4 to stay
  // within U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF)
    need = 2;
  else if (lead == 0xE0)
    need = 3, low = 0xA0;
  else if (lead == 0xED)
    need = 3, high = 0x9F;
  else if (lead >= 0xE1 && lead <= 0xEF)
    need = 3;
  else if (lead == 0xF0)
    need = 4, low = 0x90;
  else if (lead >= 0xF1 && lead <= 0xF3)
    need = 4;
  else if (lead == 0xF4)
    need = 4, high = 0x8F;
  // Never 0, so callers advance: E2 82 41 gives an invalid step of 2, a lone FF one of 1.
  std::size_t k = 1;
  if (need && i + 1 < text.size() && at(i + 1) >= low && at(i + 1) <= high) {
    k = 2;
    while (k < need && i + k < text.size() && (at(i + k) & 0xC0) == 0x80) ++k;
  }
  return {need != 0 && k == need, k};
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Step step = utf8_step(text, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

}  // namespace varqo
