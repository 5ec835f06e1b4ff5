#pragma once
// Small, bounded helpers shared by the readers of other programs' files:
// little-endian integers read from a byte range with every length checked,
// UTF-16 turned into UTF-8, and a file read whole up to a limit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::x11::bytes {

// A cursor over a byte range; every read checks that the bytes are there
// and leaves the cursor where it was when they are not.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    std::size_t remaining() const { return data_.size() - at_; }
    std::size_t position() const { return at_; }
    bool skip(std::size_t n);
    std::optional<uint8_t> u8();
    std::optional<uint16_t> u16();
    std::optional<uint32_t> u32();
    std::optional<int32_t> i32();
    std::optional<std::string_view> take(std::size_t n);

private:
    std::string_view data_;
    std::size_t at_ = 0;
};

// Little-endian UTF-16 code units as UTF-8; an unpaired surrogate becomes
// U+FFFD.
std::string utf16ToUtf8(std::string_view littleEndianUnits);

// The whole file, when it is a regular file of at most `limit` bytes.
std::optional<std::string> readFile(const std::string& path, std::size_t limit);

}  // namespace platform::x11::bytes
