#pragma once
// The keys that this program holds as global hot keys, as keysyms with the
// X modifier state of their grab: what the program itself must never send
// to another window, since the grab takes it before that window sees it.
// Kept by the user-interface backend as it grabs and lets go of its keys.
//
// Safe from any thread.

#include <cstdint>
#include <vector>

namespace platform::x11 {

struct KeyChord {
    uint32_t keysym = 0;
    uint16_t state = 0;  // X modifier bits (Shift 1, Control 4, Mod1 8, Mod4 64)
    bool operator==(const KeyChord&) const = default;
};

// The chords held now (one entry per grab; a chord held twice shows twice).
std::vector<KeyChord> heldKeyChords();
void holdKeyChord(const KeyChord& chord);
void releaseKeyChord(const KeyChord& chord);

}  // namespace platform::x11
