#pragma once
// Small session files written by the tests: Chromium's record files and
// Firefox's compressed JSON, built field by field.

#include <lz4.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

inline void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
inline void putI32(std::string& out, int32_t v) { putU32(out, static_cast<uint32_t>(v)); }

// A Chromium session file, record by record.
class Snss {
public:
    explicit Snss(int32_t version = 3) {
        bytes_ = "SNSS";
        putI32(bytes_, version);
    }
    Snss& record(uint8_t command, const std::string& payload) {
        const std::size_t size = payload.size() + 1;
        bytes_ += char(size & 0xFF);
        bytes_ += char((size >> 8) & 0xFF);
        bytes_ += char(command);
        bytes_ += payload;
        return *this;
    }
    Snss& ints(uint8_t command, std::initializer_list<int32_t> values) {
        std::string payload;
        for (int32_t v : values) putI32(payload, v);
        return record(command, payload);
    }
    Snss& tabWindow(int32_t window, int32_t tab) { return ints(0, {window, tab}); }
    Snss& tabIndex(int32_t tab, int32_t index) { return ints(2, {tab, index}); }
    Snss& selectedEntry(int32_t tab, int32_t index) { return ints(7, {tab, index}); }
    Snss& selectedTab(int32_t window, int32_t index) { return ints(8, {window, index}); }
    Snss& bounds(int32_t window, int32_t x, int32_t y, int32_t w, int32_t h, int32_t state = 1) {
        return ints(14, {window, x, y, w, h, state});
    }
    Snss& tabClosed(int32_t tab) { return ints(16, {tab, 0, 0}); }
    Snss& windowClosed(int32_t window) { return ints(17, {window, 0, 0}); }
    Snss& navigation(int32_t tab, int32_t index, const std::string& url, const std::u16string& title = u"") {
        std::string body;
        putI32(body, tab);
        putI32(body, index);
        putU32(body, uint32_t(url.size()));
        body += url;
        while (body.size() % 4) body += '\0';
        putU32(body, uint32_t(title.size()));
        for (char16_t c : title) {
            body += char(c & 0xFF);
            body += char(c >> 8);
        }
        while (body.size() % 4) body += '\0';
        std::string payload;
        putU32(payload, uint32_t(body.size()));
        return record(6, payload + body);
    }
    // A window with its tabs, each showing one URL.
    Snss& window(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const std::vector<std::pair<int32_t, std::string>>& tabs,
                 int32_t selected = 0) {
        bounds(id, x, y, w, h);
        int32_t index = 0;
        for (const auto& [tab, url] : tabs) {
            tabWindow(id, tab);
            tabIndex(tab, index++);
            navigation(tab, 0, url);
            selectedEntry(tab, 0);
        }
        return selectedTab(id, selected);
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A Firefox session file around a JSON text.
inline std::string mozLz4(const std::string& json, int32_t statedSize = -1) {
    std::string out("mozLz40\0", 8);
    putU32(out, statedSize < 0 ? uint32_t(json.size()) : uint32_t(statedSize));
    std::string block(std::size_t(LZ4_compressBound(int(json.size()))), '\0');
    int n = LZ4_compress_default(json.data(), block.data(), int(json.size()), int(block.size()));
    block.resize(std::size_t(n));
    return out + block;
}

}  // namespace fixtures
