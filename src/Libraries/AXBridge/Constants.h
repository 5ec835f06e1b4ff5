#pragma once
// The vocabulary of the accessibility interface as typed constants: the
// notification, role, subrole, attribute and action names, and the
// orientation values. Every text case's raw value is "AX" followed by the
// case name, letter for letter; the tables of platform/ax/AXNames.h are the
// one source of the cases, their order and their raw texts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax/AXNames.h"

#define QY_AX_ENUM_CASE(name) name,

enum class AXNotification { QY_AX_NOTIFICATION_CASES(QY_AX_ENUM_CASE) };
enum class Role { QY_AX_ROLE_CASES(QY_AX_ENUM_CASE) };
enum class Subrole { QY_AX_SUBROLE_CASES(QY_AX_ENUM_CASE) };
enum class Attribute { QY_AX_ATTRIBUTE_CASES(QY_AX_ENUM_CASE) };
enum class Action { QY_AX_ACTION_CASES(QY_AX_ENUM_CASE) };

#undef QY_AX_ENUM_CASE

// The raw text of a case ("AX" and the case name).
const std::string& rawValue(AXNotification value);
const std::string& rawValue(Role value);
const std::string& rawValue(Subrole value);
const std::string& rawValue(Attribute value);
const std::string& rawValue(Action value);

// The case whose raw text equals the text exactly (case counts, no
// trimming), or no value. Defined for the five text enumerations.
template <typename Enum>
std::optional<Enum> fromRaw(const std::string& text);

// Every case, in declaration order.
template <typename Enum>
const std::vector<Enum>& allCases();

#define QY_AX_DECLARE_CONVERSIONS(Enum)                              \
    template <>                                                      \
    std::optional<Enum> fromRaw<Enum>(const std::string& text);      \
    template <>                                                      \
    const std::vector<Enum>& allCases<Enum>();

QY_AX_DECLARE_CONVERSIONS(AXNotification)
QY_AX_DECLARE_CONVERSIONS(Role)
QY_AX_DECLARE_CONVERSIONS(Subrole)
QY_AX_DECLARE_CONVERSIONS(Attribute)
QY_AX_DECLARE_CONVERSIONS(Action)

#undef QY_AX_DECLARE_CONVERSIONS

// Orientation values, by their integers.
enum class Orientation : std::intptr_t { unknown = 0, vertical = 1, horizontal = 2 };

std::intptr_t rawValue(Orientation value);
// 0, 1 and 2 give their cases; every other integer gives no value.
template <typename Enum>
std::optional<Enum> fromRaw(std::intptr_t value);
template <>
std::optional<Orientation> fromRaw<Orientation>(std::intptr_t value);
