#pragma once
// Scripts on X11: no script host is available yet, so every script fails
// at run time with an error that says so.

#include "platform/script/Script.h"

namespace platform::x11 {

class X11ScriptBackend final : public ScriptBackend {
public:
    ScriptResult run(const std::string& source) override;
};

}  // namespace platform::x11
