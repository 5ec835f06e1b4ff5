#include "preferences/QYShortcut.h"

#include <map>

#include "platform/foundation/PropertyList.h"

using platform::Value;

const std::string& QYShortcutDefaultsKeys::switcherDefaultKey() {
    static const std::string key = "switcherDefaultKey";
    return key;
}

const std::string& QYShortcutDefaultsKeys::applicationSwitcherDefaultKey() {
    static const std::string key = "applicationSwitcherDefaultKey";
    return key;
}

std::string QYShortcut::keyCodeString() const {
    static const std::map<uint64_t, std::string> names = {
        {0, "A"},    {11, "B"},   {8, "C"},    {2, "D"},    {14, "E"},   {3, "F"},    {5, "G"},    {4, "H"},
        {34, "I"},   {38, "J"},   {40, "K"},   {37, "L"},   {46, "M"},   {45, "N"},   {31, "O"},   {35, "P"},
        {12, "Q"},   {15, "R"},   {1, "S"},    {17, "T"},   {32, "U"},   {9, "V"},    {13, "W"},   {7, "X"},
        {16, "Y"},   {6, "Z"},    {29, "0"},   {18, "1"},   {19, "2"},   {20, "3"},   {21, "4"},   {23, "5"},
        {22, "6"},   {26, "7"},   {28, "8"},   {25, "9"},   {50, "`"},   {10, "§"},   {27, "-"},   {24, "="},
        {33, "["},   {30, "]"},   {42, "\\"},  {41, ";"},   {39, "'"},   {43, ","},   {47, "."},   {44, "/"},
        {48, "⇥"},   {36, "↩"},   {49, "Space"}, {51, "⌫"}, {117, "⌦"}, {53, "⎋"},   {123, "←"},  {124, "→"},
        {125, "↓"},  {126, "↑"},  {115, "↖"},  {119, "↘"},  {116, "⇞"},  {121, "⇟"},  {122, "F1"}, {120, "F2"},
        {99, "F3"},  {118, "F4"}, {96, "F5"},  {97, "F6"},  {98, "F7"},  {100, "F8"}, {101, "F9"}, {109, "F10"},
        {103, "F11"}, {111, "F12"},
    };
    auto it = names.find(keyCode_);
    return it == names.end() ? std::string() : it->second;
}

std::string QYShortcut::modifierFlagsString() const {
    std::string out;
    uint64_t flags = modifierFlags();
    if (flags & QYKeys::controlMask) out += "⌃";
    if (flags & QYKeys::optionMask) out += "⌥";
    if (flags & QYKeys::shiftMask) out += "⇧";
    if (flags & QYKeys::commandMask) out += "⌘";
    return out;
}

std::vector<uint8_t> QYShortcut::archivedData() const {
    Value::Dictionary root;
    root["keyCode"] = Value(int64_t(keyCode_));
    root["modifierFlags"] = Value(int64_t(modifierFlags()));
    return platform::keyed_archive::archive(Value(std::move(root))).value_or(std::vector<uint8_t>{});
}

std::optional<QYShortcut> QYShortcut::fromArchivedData(const std::vector<uint8_t>& data) {
    std::optional<Value> root = platform::keyed_archive::unarchive(data);
    if (!root || !root->isDictionary()) return std::nullopt;
    const Value::Dictionary& d = *root->dictionary();
    auto code = d.find("keyCode");
    auto flags = d.find("modifierFlags");
    if (code == d.end() || flags == d.end() || !code->second.isInteger() || !flags->second.isInteger())
        return std::nullopt;
    if (*code->second.integer() < 0 || *flags->second.integer() < 0) return std::nullopt;
    return QYShortcut(uint64_t(*code->second.integer()), uint64_t(*flags->second.integer()));
}

std::optional<QYShortcut> QYShortcut::fromUserDefaults(const std::string& key, const platform::UserDefaults& defaults) {
    std::optional<Value> value = defaults.object(key);
    if (!value || !value->isData()) return std::nullopt;
    return fromArchivedData(value->data()->bytes);
}

void QYShortcut::storeInUserDefaults(const std::string& key, platform::UserDefaults& defaults) const {
    defaults.set(key, Value(platform::Data{archivedData()}));
}
