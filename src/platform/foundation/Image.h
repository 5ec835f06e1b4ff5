#pragma once
// A bitmap image (icons, window images): 32-bit ARGB pixels, row by row.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width * height, 0xAARRGGBB
    std::string source;            // where it came from (icon file), if anywhere
    bool isEmpty() const { return width <= 0 || height <= 0; }
};
using ImageRef = std::shared_ptr<const Image>;

}  // namespace platform
