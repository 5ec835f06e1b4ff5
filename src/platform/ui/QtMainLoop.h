#pragma once
// Lets the Qt event loop drive the main run loop, so that the GUI and the
// platform share one main loop: whenever work is posted to the main run
// loop, a source is signalled or a timer is added, Qt is woken to run what
// is due, and a Qt timer is armed for the next timer deadline.
//
// Make one on the main thread once the QCoreApplication exists and keep it
// while the Qt loop runs. (On the virtual clock time stands still while the
// main thread sits in Qt's loop, so only posted work and due timers run.)

#include <memory>

namespace platform {

class QtMainLoop {
public:
    QtMainLoop();
    ~QtMainLoop();
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    // Runs what is due on the main run loop now and arranges the next
    // wake-up. Called on its own from Qt's loop; call it directly only to
    // catch up at once.
    void service();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
