#include "Libraries/AXBridge/Constants.h"

#include <unordered_map>

namespace {

template <typename Enum>
struct Table;

// Each case's text is the platform's constant of that name.
#define QY_AX_DEFINE_TABLE(Enum, CASES, kind)                                             \
    template <>                                                                           \
    struct Table<Enum> {                                                                  \
        static const std::vector<std::string>& texts() {                                  \
            using namespace platform::ax::kind;                                           \
            static const std::vector<std::string> t{CASES(QY_AX_CONSTANT)};               \
            return t;                                                                     \
        }                                                                                 \
    };
#define QY_AX_CONSTANT(name) k##name,

QY_AX_DEFINE_TABLE(AXNotification, QY_AX_NOTIFICATION_CASES, notification)
QY_AX_DEFINE_TABLE(Role, QY_AX_ROLE_CASES, role)
QY_AX_DEFINE_TABLE(Subrole, QY_AX_SUBROLE_CASES, subrole)
QY_AX_DEFINE_TABLE(Attribute, QY_AX_ATTRIBUTE_CASES, attribute)
QY_AX_DEFINE_TABLE(Action, QY_AX_ACTION_CASES, action)

#undef QY_AX_CONSTANT
#undef QY_AX_DEFINE_TABLE

template <typename Enum>
const std::string& textOf(Enum value) {
    return Table<Enum>::texts().at(static_cast<std::size_t>(value));
}

template <typename Enum>
std::optional<Enum> caseOf(const std::string& text) {
    static const std::unordered_map<std::string, Enum> byText = [] {
        std::unordered_map<std::string, Enum> map;
        const auto& texts = Table<Enum>::texts();
        for (std::size_t i = 0; i < texts.size(); ++i) map.emplace(texts[i], static_cast<Enum>(i));
        return map;
    }();
    auto it = byText.find(text);
    if (it == byText.end()) return std::nullopt;
    return it->second;
}

template <typename Enum>
const std::vector<Enum>& casesOf() {
    static const std::vector<Enum> cases = [] {
        std::vector<Enum> all;
        for (std::size_t i = 0; i < Table<Enum>::texts().size(); ++i) all.push_back(static_cast<Enum>(i));
        return all;
    }();
    return cases;
}

}  // namespace

const std::string& rawValue(AXNotification value) { return textOf(value); }
const std::string& rawValue(Role value) { return textOf(value); }
const std::string& rawValue(Subrole value) { return textOf(value); }
const std::string& rawValue(Attribute value) { return textOf(value); }
const std::string& rawValue(Action value) { return textOf(value); }

#define QY_AX_DEFINE_CONVERSIONS(Enum)                                                     \
    template <>                                                                            \
    std::optional<Enum> fromRaw<Enum>(const std::string& text) { return caseOf<Enum>(text); } \
    template <>                                                                            \
    const std::vector<Enum>& allCases<Enum>() { return casesOf<Enum>(); }

QY_AX_DEFINE_CONVERSIONS(AXNotification)
QY_AX_DEFINE_CONVERSIONS(Role)
QY_AX_DEFINE_CONVERSIONS(Subrole)
QY_AX_DEFINE_CONVERSIONS(Attribute)
QY_AX_DEFINE_CONVERSIONS(Action)

#undef QY_AX_DEFINE_CONVERSIONS

std::intptr_t rawValue(Orientation value) { return static_cast<std::intptr_t>(value); }

template <>
std::optional<Orientation> fromRaw<Orientation>(std::intptr_t value) {
    switch (value) {
        case 0: return Orientation::unknown;
        case 1: return Orientation::vertical;
        case 2: return Orientation::horizontal;
        default: return std::nullopt;
    }
}
