/*
 * Translates Qt's keys and modifiers into the platform's codes and masks, turns those into text
 * for the user, and passes window-system requests on to the installed UI backend. The key
 * functions are plain table look-ups and bit tests without changing state. The functions in ui
 * fetch the backend afresh on each call, so one installed later takes over at once; until then
 * they give fixed answers. The one thing remembered here is the activation policy set while there
 * is no backend.
 */
#include "platform/ui/UI.h"

#include <QtCore/qnamespace.h>

#include <atomic>
#include <unordered_map>

#include "platform/Platform.h"

namespace platform {

namespace keys {

// The result is optional because 0 is a real code, that of the A key, and so cannot stand for a
// missing one.
std::optional<uint16_t> virtualKeyCodeForQtKey(int qtKey) {
    // Built on the first call and only read afterwards. Several Qt keys may share a code: Key_1
    // and Key_Exclam both give 18, Key_Return and Key_Enter both 36. The table therefore cannot be
    // turned round to get the Qt key back. The shifted pairs are those of the US layout.
    static const std::unordered_map<int, uint16_t> codes = {
        {Qt::Key_A, 0},    {Qt::Key_B, 11},  {Qt::Key_C, 8},   {Qt::Key_D, 2},   {Qt::Key_E, 14},  {Qt::Key_F, 3},
        {Qt::Key_G, 5},    {Qt::Key_H, 4},   {Qt::Key_I, 34},  {Qt::Key_J, 38},  {Qt::Key_K, 40},  {Qt::Key_L, 37},
        {Qt::Key_M, 46},   {Qt::Key_N, 45},  {Qt::Key_O, 31},  {Qt::Key_P, 35},  {Qt::Key_Q, 12},  {Qt::Key_R, 15},
        {Qt::Key_S, 1},    {Qt::Key_T, 17},  {Qt::Key_U, 32},  {Qt::Key_V, 9},   {Qt::Key_W, 13},  {Qt::Key_X, 7},
        {Qt::Key_Y, 16},   {Qt::Key_Z, 6},   {Qt::Key_0, 29},  {Qt::Key_1, 18},  {Qt::Key_2, 19},  {Qt::Key_3, 20},
        {Qt::Key_4, 21},   {Qt::Key_5, 23},  {Qt::Key_6, 22},  {Qt::Key_7, 26},  {Qt::Key_8, 28},  {Qt::Key_9, 25},
        {Qt::Key_QuoteLeft, 50}, {Qt::Key_AsciiTilde, 50}, {Qt::Key_section, 10}, {Qt::Key_Minus, 27},
        {Qt::Key_Equal, 24}, {Qt::Key_BracketLeft, 33}, {Qt::Key_BracketRight, 30}, {Qt::Key_Backslash, 42},
        {Qt::Key_Semicolon, 41}, {Qt::Key_Apostrophe, 39}, {Qt::Key_Comma, 43}, {Qt::Key_Period, 47},
        {Qt::Key_Slash, 44}, {Qt::Key_Tab, 48}, {Qt::Key_Backtab, 48}, {Qt::Key_Return, 36}, {Qt::Key_Enter, 36},
        {Qt::Key_Space, 49}, {Qt::Key_Backspace, 51}, {Qt::Key_Delete, 117}, {Qt::Key_Escape, 53},
        {Qt::Key_Left, 123}, {Qt::Key_Right, 124}, {Qt::Key_Down, 125}, {Qt::Key_Up, 126}, {Qt::Key_Home, 115},
        {Qt::Key_End, 119}, {Qt::Key_PageUp, 116}, {Qt::Key_PageDown, 121}, {Qt::Key_F1, 122}, {Qt::Key_F2, 120},
        {Qt::Key_F3, 99},  {Qt::Key_F4, 118}, {Qt::Key_F5, 96}, {Qt::Key_F6, 97}, {Qt::Key_F7, 98},
        {Qt::Key_F8, 100}, {Qt::Key_F9, 101}, {Qt::Key_F10, 109}, {Qt::Key_F11, 103}, {Qt::Key_F12, 111},
        // Shifted digits and symbols arrive as their own keys; they are the same physical keys.
        {Qt::Key_Exclam, 18}, {Qt::Key_At, 19}, {Qt::Key_NumberSign, 20}, {Qt::Key_Dollar, 21},
        {Qt::Key_Percent, 23}, {Qt::Key_AsciiCircum, 22}, {Qt::Key_Ampersand, 26}, {Qt::Key_Asterisk, 28},
        {Qt::Key_ParenLeft, 25}, {Qt::Key_ParenRight, 29},
    };
    auto it = codes.find(qtKey);
    if (it == codes.end()) return std::nullopt;
    return it->second;
}

// Each known bit is translated on its own and other Qt bits, such as the keypad's, are dropped.
// Shift with Alt gives 0x20000 | 0x80000 = 0xA0000.
uint64_t modifierFlagsForQtModifiers(int qtModifiers) {
    uint64_t flags = 0;
    if (qtModifiers & Qt::ShiftModifier) flags |= shiftMask;
    if (qtModifiers & Qt::ControlModifier) flags |= controlMask;
    if (qtModifiers & Qt::AltModifier) flags |= optionMask;
    if (qtModifiers & Qt::MetaModifier) flags |= commandMask;
    return flags;
}

// Takes a key, not a set of held modifiers, and so yields at most one mask. Left and right Super
// give the same mask as Meta and cannot be told apart afterwards.
uint64_t modifierFlagForQtKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Shift: return shiftMask;
        case Qt::Key_Control: return controlMask;
        case Qt::Key_Alt:
        case Qt::Key_AltGr: return optionMask;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R: return commandMask;
        default: return 0;
    }
}

// Each code has one name, whichever Qt key led to it, so the keypad's Enter reads "Return". Code
// 51, deleteKey in the header, reads "Backspace"; "Delete" is 117. A key added to the table of Qt
// keys needs an entry here too, or its shortcuts show without it.
std::string keyName(uint16_t keyCode) {
    static const std::unordered_map<uint16_t, const char*> names = {
        {0, "A"},     {11, "B"},    {8, "C"},      {2, "D"},     {14, "E"},      {3, "F"},      {5, "G"},
        {4, "H"},     {34, "I"},    {38, "J"},     {40, "K"},    {37, "L"},      {46, "M"},     {45, "N"},
        {31, "O"},    {35, "P"},    {12, "Q"},     {15, "R"},    {1, "S"},       {17, "T"},     {32, "U"},
        {9, "V"},     {13, "W"},    {7, "X"},      {16, "Y"},    {6, "Z"},       {29, "0"},     {18, "1"},
        {19, "2"},    {20, "3"},    {21, "4"},     {23, "5"},    {22, "6"},      {26, "7"},     {28, "8"},
        {25, "9"},    {50, "`"},    {10, "§"},     {27, "-"},    {24, "="},      {33, "["},     {30, "]"},
        {42, "\\"},  {41, ";"},    {39, "'"},     {43, ","},    {47, "."},      {44, "/"},     {48, "Tab"},
        {36, "Return"}, {49, "Space"}, {51, "Backspace"}, {117, "Delete"}, {53, "Esc"}, {123, "Left"},
        {124, "Right"}, {125, "Down"}, {126, "Up"}, {115, "Home"}, {119, "End"}, {116, "PgUp"}, {121, "PgDown"},
        {122, "F1"},  {120, "F2"},  {99, "F3"},    {118, "F4"},  {96, "F5"},     {97, "F6"},    {98, "F7"},
        {100, "F8"},  {101, "F9"},  {109, "F10"},  {103, "F11"}, {111, "F12"},
    };
    auto it = names.find(keyCode);
    return it == names.end() ? std::string() : std::string(it->second);
}

std::string modifierNames(uint64_t modifierFlags) {
    // The order of this table is the order of the text, whatever the values of the masks. 0x60000
    // holds controlMask and shiftMask and gives "Ctrl+Shift"; bits outside the table are ignored.
    static const std::pair<uint64_t, const char*> order[] = {
        {controlMask, "Ctrl"}, {optionMask, "Alt"}, {shiftMask, "Shift"}, {commandMask, "Super"}};
    std::string out;
    for (const auto& [mask, name] : order) {
        if (!(modifierFlags & mask)) continue;
        // The separator goes in only once a name has been written, so the text neither starts nor
        // ends with a plus sign.
        if (!out.empty()) out += '+';
        out += name;
    }
    return out;
}

std::string shortcutName(uint16_t keyCode, uint64_t modifierFlags) {
    std::string modifiers = modifierNames(modifierFlags);
    std::string key = keyName(keyCode);
    // An empty part is left out together with its plus sign: code 48 gives "Tab" alone and
    // "Alt+Tab" with optionMask. A code without a name leaves just the modifiers, and with none of
    // those either the result is empty.
    if (modifiers.empty()) return key;
    if (key.empty()) return modifiers;
    return modifiers + "+" + key;
}

}  // namespace keys

namespace ui {

namespace {
// Kept as an int in an atomic, so threads may read and set it without a lock. It is used only
// while there is no UI backend.
std::atomic<int> fallbackPolicy{int(ActivationPolicy::Accessory)};
}

// Null has two causes: no platform backend is installed, or the installed one comes without a UI
// part. The pointer is borrowed from the platform backend, so use it at once rather than keep it.
UIBackend* backend() {
    if (!hasBackend()) return nullptr;
    // The qualification is needed: inside this namespace a plain backend() would be this very
    // function and call itself without end.
    return platform::backend().ui.get();
}

ActivationPolicy activationPolicy() {
    if (auto* b = backend()) return b->activationPolicy();
    return ActivationPolicy(fallbackPolicy.load());
}

bool setActivationPolicy(ActivationPolicy policy) {
    if (auto* b = backend()) return b->setActivationPolicy(policy);
    // Reached only without a backend. A policy stored here is not passed on to a backend installed
    // later, which answers with its own.
    fallbackPolicy.store(int(policy));
    return true;
}

void activateIgnoringOtherApps() { activate(true); }

void activate(bool ignoringOtherApps) {
    if (auto* b = backend()) b->activate(ignoringOtherApps);
}

void hide() {
    if (auto* b = backend()) b->hide();
}

bool isActive() {
    if (auto* b = backend()) return b->isActive();
    // Without a backend the program counts as active and, below, as not hidden, even after a call
    // to hide(), which then changes nothing.
    return true;
}

bool isHidden() {
    if (auto* b = backend()) return b->isHidden();
    return false;
}

std::optional<std::string> interfaceStyle() {
    if (auto* b = backend()) return b->interfaceStyle();
    return std::nullopt;
}

int registerHotKey(uint16_t keyCode, uint64_t modifierFlags, UIBackend::HotKeyHandler handler) {
    if (auto* b = backend()) return b->registerHotKey(keyCode, modifierFlags, std::move(handler));
    // 0 is the token for a hot key that was not registered; the handler is then dropped and will
    // never run.
    return 0;
}

void unregisterHotKey(int token) {
    if (auto* b = backend()) b->unregisterHotKey(token);
}

bool grabKeyboard(uint64_t nativeWindow, UIBackend::KeyHandler handler) {
    // The handler is moved on to the backend, so nothing of the grab is kept here. The false below
    // means that no key will reach the handler.
    if (auto* b = backend()) return b->grabKeyboard(nativeWindow, std::move(handler));
    return false;
}

void ungrabKeyboard() {
    if (auto* b = backend()) b->ungrabKeyboard();
}

bool isKeyboardGrabbed() {
    if (auto* b = backend()) return b->isKeyboardGrabbed();
    return false;
}

uint64_t currentModifierFlags() {
    if (auto* b = backend()) return b->currentModifierFlags();
    return 0;
}

bool isCompositingManagerRunning() {
    if (auto* b = backend()) return b->isCompositingManagerRunning();
    return false;
}

bool setWindowShape(uint64_t nativeWindow, const std::vector<Rect>& rects) {
    if (auto* b = backend()) return b->setWindowShape(nativeWindow, rects);
    // False tells the caller that the window keeps its shape, so it must not count on the area
    // outside the rectangles being cut away.
    return false;
}

bool setWindowActions(uint64_t nativeWindow, WindowActions actions) {
    if (auto* b = backend()) return b->setWindowActions(nativeWindow, actions);
    return false;
}

int addGlobalMouseDownMonitor(UIBackend::MouseDownHandler handler) {
    if (auto* b = backend()) return b->addGlobalMouseDownMonitor(std::move(handler));
    // As with hot keys, 0 means that nothing is being watched; the monitors for keys and for the
    // system tray below answer the same way.
    return 0;
}

void removeGlobalMouseDownMonitor(int token) {
    if (auto* b = backend()) b->removeGlobalMouseDownMonitor(token);
}

int addGlobalKeyDownMonitor(UIBackend::KeyDownHandler handler) {
    if (auto* b = backend()) return b->addGlobalKeyDownMonitor(std::move(handler));
    return 0;
}

void removeGlobalKeyDownMonitor(int token) {
    if (auto* b = backend()) b->removeGlobalKeyDownMonitor(token);
}

bool isSystemTrayRunning() {
    if (auto* b = backend()) return b->isSystemTrayRunning();
    return false;
}

int addSystemTrayMonitor(UIBackend::SystemTrayHandler handler) {
    if (auto* b = backend()) return b->addSystemTrayMonitor(std::move(handler));
    // Nothing is remembered for later: a monitor asked for without a backend has to be added again
    // once there is one.
    return 0;
}

void removeSystemTrayMonitor(int token) {
    if (auto* b = backend()) b->removeSystemTrayMonitor(token);
}

}  // namespace ui

}  // namespace platform
