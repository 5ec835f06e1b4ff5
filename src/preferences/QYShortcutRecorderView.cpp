#include "preferences/QYShortcutRecorderView.h"

#include <QKeyEvent>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UI.h"
#include "preferences/QYHotKeyStatus.h"

QYShortcutRecorderView::QYShortcutRecorderView(QWidget* parent) : QPushButton(parent) {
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
    setFocus(Qt::OtherFocusReason);
    updateTitle();
}

void QYShortcutRecorderView::stopRecording() {
    recording_ = false;
    updateTitle();
}

void QYShortcutRecorderView::recordKey(uint64_t keyCode, uint64_t modifierFlags) {
    if (!recording_ || key_.empty()) return;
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
        setText(QStringLiteral("Type Shortcut"));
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
