#include "platform/x11/X11HeldKeys.h"

#include <algorithm>
#include <mutex>

namespace platform::x11 {

namespace {

std::mutex gMutex;

std::vector<KeyChord>& held() {
    static std::vector<KeyChord> chords;
    return chords;
}

}  // namespace

std::vector<KeyChord> heldKeyChords() {
    std::lock_guard lock(gMutex);
    return held();
}

void holdKeyChord(const KeyChord& chord) {
    std::lock_guard lock(gMutex);
    held().push_back(chord);
}

void releaseKeyChord(const KeyChord& chord) {
    std::lock_guard lock(gMutex);
    auto it = std::find(held().begin(), held().end(), chord);
    if (it != held().end()) held().erase(it);
}

}  // namespace platform::x11
