#include "platform/x11/X11Script.h"

namespace platform::x11 {

ScriptResult X11ScriptBackend::run(const std::string&) {
    ScriptResult result;
    result.error = ScriptError{ScriptError::Stage::Run, -2700, "Scripts are not supported on this desktop."};
    return result;
}

}  // namespace platform::x11
