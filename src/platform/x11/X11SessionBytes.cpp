#include "platform/x11/X11SessionBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::x11::bytes {

bool Reader::skip(std::size_t n) {
    if (n > remaining()) return false;
    at_ += n;
    return true;
}

std::optional<std::string_view> Reader::take(std::size_t n) {
    if (n > remaining()) return std::nullopt;
    std::string_view out = data_.substr(at_, n);
    at_ += n;
    return out;
}

std::optional<uint8_t> Reader::u8() {
    auto b = take(1);
    if (!b) return std::nullopt;
    return uint8_t((*b)[0]);
}

std::optional<uint16_t> Reader::u16() {
    auto b = take(2);
    if (!b) return std::nullopt;
    return uint16_t(uint8_t((*b)[0]) | (uint16_t(uint8_t((*b)[1])) << 8));
}

std::optional<uint32_t> Reader::u32() {
    auto b = take(4);
    if (!b) return std::nullopt;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t((*b)[std::size_t(i)]);
    return v;
}

std::optional<int32_t> Reader::i32() {
    auto v = u32();
    if (!v) return std::nullopt;
    return static_cast<int32_t>(*v);
}

namespace {

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string utf16ToUtf8(std::string_view units) {
    std::string out;
    const std::size_t n = units.size() / 2;
    auto unit = [&](std::size_t i) {
        return uint32_t(uint8_t(units[2 * i])) | (uint32_t(uint8_t(units[2 * i + 1])) << 8);
    };
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            uint32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    return out;
}

std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || std::size_t(st.st_size) > limit) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    out.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;  // the file shrank while it was read
        got += std::size_t(n);
    }
    ::close(fd);
    out.resize(got);
    return out;
}

}  // namespace platform::x11::bytes
