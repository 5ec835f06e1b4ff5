#pragma once
// A window and the controller that owns it. The controller makes its window
// on first use (windowDidLoad runs then, once), shows and closes it, and is
// told by the window when it closes, becomes key or stops being key.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/windows/Windows.h"

class QYWindowController;

// The window levels the editor and the panels use, by the platform's keys.
struct QYWindowLevels {
    static constexpr int normal = platform::windowLevelForKey(platform::WindowLevelKey::Normal);
    static constexpr int floating = platform::windowLevelForKey(platform::WindowLevelKey::Floating);
    static constexpr int popUpMenu = platform::windowLevelForKey(platform::WindowLevelKey::PopUpMenu);
    static constexpr int screenSaver = platform::windowLevelForKey(platform::WindowLevelKey::ScreenSaver);
};
// Collection behaviour flags.
struct QYWindowCollectionBehavior {
    static constexpr unsigned canJoinAllSpaces = 1;
};


// A top-level window of the program. Closing it posts
// QYWindowNotifications::willClose (object: this window) and tells its
// controller, then hides it; the window is kept for showing again. Escape
// that no view in it takes goes to its controller's cancelOperation.
class QYWindow : public QWidget {
public:
    explicit QYWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~QYWindow() override;

    QYWindowController* controller() const { return controller_; }
    void setController(QYWindowController* controller) { controller_ = controller; }

    // The window's level (the platform's window-level numbers).
    int level() const { return level_; }
    void setLevel(int level);
    // Can join all spaces (1) and the like.
    unsigned collectionBehavior() const { return collectionBehavior_; }
    void setCollectionBehavior(unsigned behavior) { collectionBehavior_ = behavior; }

    virtual bool isMovableByWindowBackground() const { return movableByBackground_; }
    virtual void setMovableByWindowBackground(bool movable) { movableByBackground_ = movable; }
    virtual bool canBecomeKeyWindow() const { return true; }
    virtual bool canBecomeMainWindow() const { return true; }

    void makeKeyAndOrderFront();
    void orderOut();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QYWindowController* controller_ = nullptr;
    int level_ = 0;
    unsigned collectionBehavior_ = 0;
    bool movableByBackground_ = false;
    QPoint dragOffset_;
    bool dragging_ = false;
};

class QYWindowController {
public:
    QYWindowController();
    virtual ~QYWindowController();
    QYWindowController(const QYWindowController&) = delete;
    QYWindowController& operator=(const QYWindowController&) = delete;

    // The window, made and loaded on first use.
    QYWindow* window();
    bool isWindowLoaded() const { return window_ != nullptr; }
    void showWindow();
    // Closes the window (it posts its will-close notice).
    void close();

    // Window delegate calls (the window makes them).
    virtual void windowWillClose() {}
    virtual void windowDidBecomeKey() {}
    virtual void windowDidResignKey(QYWindow* window) {}
    // Escape in the window: does what its Cancel or close button does; false
    // (the key goes on) for a window without one.
    virtual bool cancelOperation() { return false; }

protected:
    // Makes the window; the base makes a plain one.
    virtual QYWindow* makeWindow();
    virtual void windowDidLoad() {}

private:
    std::unique_ptr<QYWindow> window_;
};
