#include "engine/QYCommandRunner.h"

#include <cstdint>

#include "platform/foundation/Process.h"

const char* const QYCommandRunner::decodingFailureText =
    "--- Error running command - Unable to initialize string from file data ---";

QYCommandRunner::~QYCommandRunner() = default;

std::string QYCommandRunner::runCommand(const std::string& launchPath, const std::vector<std::string>& arguments) {
    std::string error;
    std::optional<std::string> output = runProgram(launchPath, arguments, &error);
    if (!output) {
        // Callers take any text as a failure report; never answer empty here.
        return "--- Unable to start " + launchPath + (error.empty() ? std::string() : ": " + error) + " ---\n";
    }
    if (!isValidUTF8(*output)) return decodingFailureText;
    return *output;
}

bool QYCommandRunner::isValidUTF8(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n) return false;
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> QYProcessCommandRunner::runProgram(const std::string& launchPath,
                                                              const std::vector<std::string>& arguments,
                                                              std::string* error) {
    platform::ProcessResult result = platform::Process::run(launchPath, arguments);
    if (!result.started) {
        if (error) *error = result.error;
        return std::nullopt;
    }
    return result.standardOutput;
}

std::string QYOpenToolPath() {
    return platform::Process::executableDirectory() + "/quillary-open";
}
