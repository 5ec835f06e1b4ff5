#pragma once
// A keyboard-shortcut recorder bound to a user-defaults key. A click starts
// recording; the next key pressed with at least one modifier (Option alone
// counts) is stored under the key as a shortcut; Escape without modifiers
// cancels, Delete or Backspace without modifiers clears the stored value.
// The button shows the shortcut stored under the key (registered defaults
// included), as not active while the desktop refuses it (QYHotKeyStatus).
// A key pressed while recording that never reaches the recorder (another
// program, the window manager, takes it for itself) is said to be taken,
// and recording goes on.

#include <QPushButton>
#include <memory>
#include <optional>
#include <string>

#include "preferences/QYShortcut.h"

class QKeyEvent;
namespace platform {
class Timer;
}

class QYShortcutRecorderView : public QPushButton {
public:
    explicit QYShortcutRecorderView(QWidget* parent = nullptr);
    ~QYShortcutRecorderView() override;

    // Binds the recorder to a key of the standard user defaults.
    void setAssociatedUserDefaultsKey(const std::string& key);
    const std::string& associatedUserDefaultsKey() const { return key_; }
    // 0: plain text; 1: rounded, centred.
    void setStyle(int style);
    int style() const { return style_; }

    bool isRecording() const { return recording_; }
    void startRecording();
    void stopRecording();
    // What recording a key with these modifiers does (the key-press path).
    void recordKey(uint64_t keyCode, uint64_t modifierFlags);

    std::optional<QYShortcut> shortcut() const;
    // Re-reads the stored value.
    void updateTitle();
    // Whether the stored shortcut is shown as refused by the desktop.
    bool showsInactive() const;
    // The key pressed last while recording that another program took, while
    // the recorder says so; none otherwise.
    const std::optional<QYShortcut>& takenShortcut() const { return taken_; }
    // How long after a key press on the desktop the recorder waits for it
    // before it counts the key as taken (seconds).
    static constexpr double takenDelay = 0.3;

    // Qt's key and modifiers as the platform's virtual key code and masks;
    // nothing for a key without a code here.
    static std::optional<uint16_t> virtualKeyCode(int qtKey);
    static uint64_t modifierFlags(Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A key pressed anywhere while recording: it is taken unless it reaches
    // the recorder within takenDelay.
    void keyPressedOnDesktop(uint16_t keyCode, uint64_t modifierFlags);
    void watchDesktopKeys(bool watch);

    std::string key_;
    int style_ = 0;
    bool recording_ = false;
    int desktopKeys_ = 0;
    std::optional<QYShortcut> pending_, taken_;
    std::shared_ptr<platform::Timer> pendingTimer_;
    // Ends with the recorder: a timer that fires later finds it gone.
    std::shared_ptr<QYShortcutRecorderView*> life_;
};
