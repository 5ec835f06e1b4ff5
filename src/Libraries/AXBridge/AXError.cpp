#include "Libraries/AXBridge/AXError.h"

AXError::AXError(int32_t code) : code_(code), description_("AXError." + name(code)) {}

std::string AXError::name(int32_t code) {
    switch (code) {
#define QY_AX_ERROR_NAME(n, value) \
    case value: return #n;
        QY_AX_ERROR_CASES(QY_AX_ERROR_NAME)
#undef QY_AX_ERROR_NAME
    }
    return "Unknown(" + std::to_string(code) + ")";
}
