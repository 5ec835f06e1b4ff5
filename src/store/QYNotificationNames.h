#pragma once
// Notification names shared with the layers above that the store must know
// without depending on them.

#include <string>

// The authorization pane's notification: accessibility trust was granted
// after the user pressed Recheck. The preferences' authorization pane takes
// this holder as a base, so its name reads
// QYAuthorizationViewController::authorizationCompletedNotificationName()
// there; the data manager reloads on it.
struct QYAuthorizationViewControllerNames {
    // "authorizationCompleted", made once on first use.
    static const std::string& authorizationCompletedNotificationName();
};
