#include "preferences/QYShortcutRecorderView.h"

#include <QKeyEvent>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UI.h"
#include "preferences/QYHotKeyStatus.h"

QYShortcutRecorderView::QYShortcutRecorderView(QWidget* parent)
    : QPushButton(parent), life_(std::make_shared<QYShortcutRecorderView*>(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(140);
    connect(this, &QPushButton::clicked, this, [this] {
        if (recording_) stopRecording();
        else startRecording();
    });
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QYHotKeyStatus::didChangeNotification(), nullptr, [this](const platform::Notification& n) {
            auto it = n.userInfo.find(QYHotKeyStatus::defaultsKeyInfoKey());
            if (it != n.userInfo.end() && it->second.isString() && *it->second.string() == key_) updateTitle();
        });
    updateTitle();
}

QYShortcutRecorderView::~QYShortcutRecorderView() {
    *life_ = nullptr;
    watchDesktopKeys(false);
    platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

bool QYShortcutRecorderView::showsInactive() const {
    return !recording_ && !key_.empty() && shortcut() && QYHotKeyStatus::shared().isRefused(key_);
}

void QYShortcutRecorderView::setAssociatedUserDefaultsKey(const std::string& key) {
    key_ = key;
    updateTitle();
}

void QYShortcutRecorderView::setStyle(int style) {
    style_ = style;
    setFlat(style == 0);
    setStyleSheet(style == 1 ? QStringLiteral("QPushButton { border: 1px solid rgba(0,0,0,60); border-radius: 10px;"
                                              " padding: 3px 12px; }")
                             : QString());
}

void QYShortcutRecorderView::startRecording() {
    if (key_.empty()) return;
    recording_ = true;
    taken_.reset();
    watchDesktopKeys(true);
    setFocus(Qt::OtherFocusReason);
    updateTitle();
}

void QYShortcutRecorderView::stopRecording() {
    recording_ = false;
    taken_.reset();
    watchDesktopKeys(false);
    updateTitle();
}

void QYShortcutRecorderView::watchDesktopKeys(bool watch) {
    if (pendingTimer_) pendingTimer_->invalidate();
    pendingTimer_.reset();
    pending_.reset();
    if (watch && !desktopKeys_) {
        std::weak_ptr<QYShortcutRecorderView*> life = life_;
        desktopKeys_ = platform::ui::addGlobalKeyDownMonitor([life](const platform::KeyEvent& event) {
            if (auto self = life.lock(); self && *self) (*self)->keyPressedOnDesktop(event.keyCode, event.modifierFlags);
        });
    } else if (!watch && desktopKeys_) {
        platform::ui::removeGlobalKeyDownMonitor(desktopKeys_);
        desktopKeys_ = 0;
    }
}

void QYShortcutRecorderView::keyPressedOnDesktop(uint16_t keyCode, uint64_t modifierFlags) {
    const uint64_t modifiers = modifierFlags & QYKeys::modifierMasks;
    // A plain key is no shortcut: nothing to miss.
    if (!recording_ || modifiers == 0) return;
    pending_ = QYShortcut(keyCode, modifiers);
    if (pendingTimer_) pendingTimer_->invalidate();
    std::weak_ptr<QYShortcutRecorderView*> life = life_;
    pendingTimer_ = platform::Timer::scheduled(takenDelay, false, [life](platform::Timer&) {
        auto self = life.lock();
        if (!self || !*self) return;
        QYShortcutRecorderView* recorder = *self;
        if (!recorder->recording_ || !recorder->pending_) return;
        recorder->taken_ = recorder->pending_;
        recorder->pending_.reset();
        recorder->updateTitle();
    });
}

void QYShortcutRecorderView::recordKey(uint64_t keyCode, uint64_t modifierFlags) {
    if (!recording_ || key_.empty()) return;
    // The key reached the recorder: it is not taken.
    pending_.reset();
    uint64_t modifiers = modifierFlags & QYKeys::modifierMasks;
    if (modifiers == 0) {
        if (keyCode == QYKeys::escape) {
            stopRecording();
        } else if (keyCode == QYKeys::deleteKey || keyCode == QYKeys::forwardDelete) {
            platform::UserDefaults::standard().remove(key_);
            stopRecording();
        }
        // A plain key is no hot key: keep recording.
        return;
    }
    QYShortcut(keyCode, modifiers).storeInUserDefaults(key_);
    stopRecording();
}

std::optional<QYShortcut> QYShortcutRecorderView::shortcut() const {
    if (key_.empty()) return std::nullopt;
    return QYShortcut::fromUserDefaults(key_);
}

void QYShortcutRecorderView::updateTitle() {
    if (recording_) {
        if (taken_) {
            const QString name = QString::fromStdString(taken_->displayName());
            setText(QStringLiteral("%1 is taken: type another").arg(name));
            setToolTip(QStringLiteral("Another program (the window manager?) holds %1: it never reaches Quillary. "
                                      "Type another shortcut, or Esc to keep the one set.")
                           .arg(name));
        } else {
            setText(QStringLiteral("Type Shortcut"));
            setToolTip(QString());
        }
        return;
    }
    std::optional<QYShortcut> current = shortcut();
    setToolTip(QString());
    if (!current) {
        setText(QStringLiteral("Record Shortcut"));
        return;
    }
    QString name = QString::fromStdString(current->displayName());
    if (showsInactive()) {
        setText(name + QStringLiteral(" (not active)"));
        setToolTip(QStringLiteral("Another program holds %1. Click to record another key.").arg(name));
        return;
    }
    setText(name);
}

void QYShortcutRecorderView::keyPressEvent(QKeyEvent* event) {
    if (!recording_) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    std::optional<uint16_t> code = virtualKeyCode(event->key());
    if (!code) return;  // a modifier on its own, or a key without a code
    recordKey(*code, modifierFlags(event->modifiers()));
}

void QYShortcutRecorderView::focusOutEvent(QFocusEvent* event) {
    if (recording_) stopRecording();
    QPushButton::focusOutEvent(event);
}

uint64_t QYShortcutRecorderView::modifierFlags(Qt::KeyboardModifiers modifiers) {
    return platform::keys::modifierFlagsForQtModifiers(int(modifiers));
}

std::optional<uint16_t> QYShortcutRecorderView::virtualKeyCode(int qtKey) {
    return platform::keys::virtualKeyCodeForQtKey(qtKey);
}
