/*
 * Keeps the string in one place, so callers share a single instance.
 */
#include "store/QYNotificationNames.h"

const std::string& QYAuthorizationViewControllerNames::authorizationCompletedNotificationName() {
    static const std::string name = "authorizationCompleted";
    return name;
}
