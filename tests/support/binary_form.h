#pragma once
// The binary form of a dialog file, written byte by byte as designers stream it.
#include <cstdint>
#include <string>

namespace qv::testing {

class BinaryForm {
 public:
  BinaryForm() : bytes_("TPF0") {}
  BinaryForm& Byte(int b) { return bytes_.push_back(char(b)), *this; }
  BinaryForm& Short(const std::string& s) { return Byte(int(s.size())), bytes_ += s, *this; }
  BinaryForm& Int32(int32_t v) {
    for (int i = 0; i < 4; ++i) Byte((uint32_t(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  BinaryForm& Raw(const std::string& s) { return bytes_ += s, *this; }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace qv::testing
