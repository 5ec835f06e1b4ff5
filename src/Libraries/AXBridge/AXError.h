#pragma once
// The accessibility interface's error code as the wrapper raises it. Every
// wrapper operation throws an AXError for a platform code it does not absorb.
// Its one text form is "AXError." followed by the code's name.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

// clang-format off
#define QY_AX_ERROR_CASES(X) \
    X(Success, 0) \
    X(Failure, -25200) \
    X(IllegalArgument, -25201) \
    X(InvalidUIElement, -25202) \
    X(InvalidUIElementObserver, -25203) \
    X(CannotComplete, -25204) \
    X(AttributeUnsupported, -25205) \
    X(ActionUnsupported, -25206) \
    X(NotificationUnsupported, -25207) \
    X(NotImplemented, -25208) \
    X(NotificationAlreadyRegistered, -25209) \
    X(NotificationNotRegistered, -25210) \
    X(APIDisabled, -25211) \
    X(NoValue, -25212) \
    X(ParameterizedAttributeUnsupported, -25213) \
    X(NotEnoughPrecision, -25214)
// clang-format on

class AXError : public std::exception {
public:
    // The codes by name: AXError::NoValue is -25212.
#define QY_AX_ERROR_ENUM(name, value) name = value,
    enum Code : int32_t { QY_AX_ERROR_CASES(QY_AX_ERROR_ENUM) };
#undef QY_AX_ERROR_ENUM

    // The error domain of an AXError handed over as a platform error object.
    static constexpr const char* domain = "Quillary.AXError";

    explicit AXError(int32_t code);

    int32_t code() const noexcept { return code_; }
    // "AXError." followed by the name ("AXError.NoValue").
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    // The name of a code without the kAXError prefix ("NoValue"); a code the
    // platform does not define is named "Unknown(<code>)".
    static std::string name(int32_t code);

    bool operator==(const AXError& other) const noexcept { return code_ == other.code_; }

private:
    int32_t code_;
    std::string description_;
};

template <>
struct std::hash<AXError> {
    std::size_t operator()(const AXError& e) const noexcept { return std::hash<int32_t>()(e.code()); }
};
