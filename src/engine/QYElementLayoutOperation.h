#pragma once
// The second half of showing one group element: restores the element's
// window frames. When the element's application is not running yet, waits
// for it through a workspace observer, at most maxWaitingTime seconds, and
// lays the element out as soon as the application answers accessibility
// requests. The observer and the limit live on the main run loop; a limit
// that passes while a layout is running lets that layout end first.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/QYConcurrentOperation.h"
#include "model/QYGroupElementModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/workspace/Workspace.h"

class QYWorkspaceObserver;

class QYElementLayoutOperation : public QYConcurrentOperation {
public:
    QYElementLayoutOperation(QYGroupElementModelRef element, double maxWaitingTime);
    ~QYElementLayoutOperation() override;

    void main() override;
    // Marks the operation cancelled; a wait for a launch ends at once.
    void cancel() override;
    // The observer's handler (main thread).
    void handleLaunchedApplications(const std::optional<std::vector<platform::RunningApplicationRef>>& applications);

    QYGroupElementModelRef element() const { return element_; }
    double maxWaitingTime() const { return maxWaitingTime_; }
    std::shared_ptr<QYWorkspaceObserver> observer() const;
    std::shared_ptr<platform::Timer> finishTimer() const;

private:
    void startObserving(const std::string& bundleId);
    void layOut();
    // Invalidates the limit, drops the observer and writes Finished, once.
    void finish();

    mutable std::mutex mutex_;
    std::shared_ptr<QYWorkspaceObserver> observer_;
    const QYGroupElementModelRef element_;
    std::shared_ptr<platform::Timer> finishTimer_;
    const double maxWaitingTime_;
    bool waitingForLaunch_ = false;
    bool layingOut_ = false;
    bool done_ = false;
};
