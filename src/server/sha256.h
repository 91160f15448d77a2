// SHA-256 (FIPS 180-4), fed piece by piece, for checking a downloaded file
// against the checksum its information page names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trovix {

class Sha256 {
 public:
  Sha256();
  void add(std::string_view bytes);
  // The digest as 64 lower-case hexadecimal digits. Ends the hashing: call once.
  std::string hex_digest();

 private:
  void compress(const unsigned char* block);

  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t total_bytes_ = 0;
};

std::string sha256_hex(std::string_view bytes);

// A checksum as written: 64 hexadecimal digits in either case, with white
// space (blanks, tabs, line breaks) around them, as 64 lower-case digits;
// nothing for anything else (63 or 65 digits, a letter past "f").
std::optional<std::string> sha256_digits(std::string_view text);

}  // namespace trovix
