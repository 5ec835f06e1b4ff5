#pragma once
// The script runner: compiles and runs AppleScript source text and returns a
// result descriptor, or an error. A backend answers the scripts the system
// sends (ScriptBackend).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A four-character type code ('utxt', 'list', ...).
using DescType = uint32_t;
constexpr DescType fourCharCode(const char (&s)[5]) {
    return (DescType(uint8_t(s[0])) << 24) | (DescType(uint8_t(s[1])) << 16) | (DescType(uint8_t(s[2])) << 8) |
           DescType(uint8_t(s[3]));
}
constexpr DescType typeNull = fourCharCode("null");
constexpr DescType typeUnicodeText = fourCharCode("utxt");
constexpr DescType typeSInt32 = fourCharCode("long");
constexpr DescType typeSInt64 = fourCharCode("comp");
constexpr DescType typeIEEE64BitFloatingPoint = fourCharCode("doub");
constexpr DescType typeBoolean = fourCharCode("bool");
constexpr DescType typeTrue = fourCharCode("true");
constexpr DescType typeFalse = fourCharCode("fals");
constexpr DescType typeAEList = fourCharCode("list");
constexpr DescType typeAERecord = fourCharCode("reco");
constexpr DescType typeObjectSpecifier = fourCharCode("obj ");
constexpr DescType typeType = fourCharCode("type");

// A text as it stands between the double quotes of a script's string
// literal: each backslash and each double quote preceded by a backslash.
std::string scriptEscaped(const std::string& text);

// The text with A-Z turned to a-z and every other byte kept: the way
// identifiers (bundle identifiers, application names) are compared.
std::string asciiLowercase(std::string text);

// An Apple-event descriptor: a value with a type code. Lists hold items
// numbered from 1; records hold keyed items.
class AppleEventDescriptor {
public:
    static AppleEventDescriptor nullDescriptor();
    static AppleEventDescriptor listDescriptor();
    static AppleEventDescriptor recordDescriptor();
    static AppleEventDescriptor descriptorWithString(std::string text);
    static AppleEventDescriptor descriptorWithInt32(int32_t value);
    static AppleEventDescriptor descriptorWithInt64(int64_t value);
    static AppleEventDescriptor descriptorWithDouble(double value);
    static AppleEventDescriptor descriptorWithBoolean(bool value);
    // A reference to an object of an application, with its text form.
    static AppleEventDescriptor objectSpecifier(std::string description);

    DescType descriptorType() const { return type_; }
    // Items: 0 for a scalar.
    int64_t numberOfItems() const;
    // 1-based; nothing when out of range.
    std::optional<AppleEventDescriptor> descriptorAtIndex(int64_t index) const;
    // Inserts at a 1-based position (count+1 appends; 0 or beyond appends too).
    void insertDescriptor(const AppleEventDescriptor& d, int64_t index);
    // Record entries.
    void setDescriptorForKeyword(const std::string& key, const AppleEventDescriptor& d);
    const std::vector<std::pair<std::string, AppleEventDescriptor>>& recordItems() const { return record_; }

    // The text form: a text is itself; an integer or a real its decimal text;
    // a Boolean "true"/"false"; null "null"; a list of exactly one item that
    // item's text form; any other list none; an object reference its description.
    std::optional<std::string> stringValue() const;
    // true for a true Boolean, a non-zero number or the text "true".
    bool booleanValue() const;
    int32_t int32Value() const;
    double doubleValue() const;
    // Coercion to another type: to typeAEList a scalar becomes a one-item list.
    std::optional<AppleEventDescriptor> coerceToDescriptorType(DescType type) const;
    std::string description() const;
    bool operator==(const AppleEventDescriptor& o) const;

private:
    DescType type_ = typeNull;
    std::string text_;
    int64_t integer_ = 0;
    double real_ = 0;
    bool boolean_ = false;
    std::vector<AppleEventDescriptor> items_;
    std::vector<std::pair<std::string, AppleEventDescriptor>> record_;
};

struct ScriptError {
    enum class Stage { Compile, Run };
    Stage stage = Stage::Run;
    int number = -2700;
    std::string message;
};

struct ScriptResult {
    std::optional<AppleEventDescriptor> descriptor;  // set on success
    std::optional<ScriptError> error;                // set on failure
    bool ok() const { return !error.has_value(); }
};

class ScriptBackend {
public:
    virtual ~ScriptBackend() = default;
    // Compiles and runs the source; thread-safe.
    virtual ScriptResult run(const std::string& source) = 0;
};

// NSAppleScript: one script object per source text.
class AppleScript {
public:
    explicit AppleScript(std::string source) : source_(std::move(source)) {}
    const std::string& source() const { return source_; }
    // Compiles and runs; on failure returns nothing and fills *error.
    std::optional<AppleEventDescriptor> executeAndReturnError(ScriptError* error = nullptr) const;

private:
    std::string source_;
};

}  // namespace platform
