// The parse-only baseline of the start-up benchmark: reads a binary
// property list whole and parses it with libplist, nothing more (no keyed
// archive, no records), then ends. Exits 1 when the file cannot be read or
// parsed.

#include <plist/plist.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s file.plist\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return 1;
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return 1;
    plist_free(root);
    return 0;
}
