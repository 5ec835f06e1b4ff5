#include "preferences/QYShortcutRecorderView.h"

#include <QKeyEvent>
#include <map>

QYShortcutRecorderView::QYShortcutRecorderView(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(140);
    connect(this, &QPushButton::clicked, this, [this] {
        if (recording_) stopRecording();
        else startRecording();
    });
    updateTitle();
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
    if (!current) {
        setText(QStringLiteral("Record Shortcut"));
        return;
    }
    setText(QString::fromStdString(current->modifierFlagsString() + current->keyCodeString()));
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
    uint64_t flags = 0;
    if (modifiers & Qt::MetaModifier) flags |= QYKeys::commandMask;
    if (modifiers & Qt::AltModifier) flags |= QYKeys::optionMask;
    if (modifiers & Qt::ControlModifier) flags |= QYKeys::controlMask;
    if (modifiers & Qt::ShiftModifier) flags |= QYKeys::shiftMask;
    return flags;
}

std::optional<uint16_t> QYShortcutRecorderView::virtualKeyCode(int qtKey) {
    static const std::map<int, uint16_t> codes = {
        {Qt::Key_A, 0},    {Qt::Key_B, 11},  {Qt::Key_C, 8},   {Qt::Key_D, 2},   {Qt::Key_E, 14},  {Qt::Key_F, 3},
        {Qt::Key_G, 5},    {Qt::Key_H, 4},   {Qt::Key_I, 34},  {Qt::Key_J, 38},  {Qt::Key_K, 40},  {Qt::Key_L, 37},
        {Qt::Key_M, 46},   {Qt::Key_N, 45},  {Qt::Key_O, 31},  {Qt::Key_P, 35},  {Qt::Key_Q, 12},  {Qt::Key_R, 15},
        {Qt::Key_S, 1},    {Qt::Key_T, 17},  {Qt::Key_U, 32},  {Qt::Key_V, 9},   {Qt::Key_W, 13},  {Qt::Key_X, 7},
        {Qt::Key_Y, 16},   {Qt::Key_Z, 6},   {Qt::Key_0, 29},  {Qt::Key_1, 18},  {Qt::Key_2, 19},  {Qt::Key_3, 20},
        {Qt::Key_4, 21},   {Qt::Key_5, 23},  {Qt::Key_6, 22},  {Qt::Key_7, 26},  {Qt::Key_8, 28},  {Qt::Key_9, 25},
        {Qt::Key_QuoteLeft, 50}, {Qt::Key_AsciiTilde, 50}, {Qt::Key_section, 10}, {Qt::Key_Minus, 27},
        {Qt::Key_Equal, 24}, {Qt::Key_BracketLeft, 33}, {Qt::Key_BracketRight, 30}, {Qt::Key_Backslash, 42},
        {Qt::Key_Semicolon, 41}, {Qt::Key_Apostrophe, 39}, {Qt::Key_Comma, 43}, {Qt::Key_Period, 47},
        {Qt::Key_Slash, 44}, {Qt::Key_Tab, 48}, {Qt::Key_Backtab, 48}, {Qt::Key_Return, 36}, {Qt::Key_Enter, 36},
        {Qt::Key_Space, 49}, {Qt::Key_Backspace, 51}, {Qt::Key_Delete, 117}, {Qt::Key_Escape, 53},
        {Qt::Key_Left, 123}, {Qt::Key_Right, 124}, {Qt::Key_Down, 125}, {Qt::Key_Up, 126}, {Qt::Key_Home, 115},
        {Qt::Key_End, 119}, {Qt::Key_PageUp, 116}, {Qt::Key_PageDown, 121}, {Qt::Key_F1, 122}, {Qt::Key_F2, 120},
        {Qt::Key_F3, 99},  {Qt::Key_F4, 118}, {Qt::Key_F5, 96}, {Qt::Key_F6, 97}, {Qt::Key_F7, 98},
        {Qt::Key_F8, 100}, {Qt::Key_F9, 101}, {Qt::Key_F10, 109}, {Qt::Key_F11, 103}, {Qt::Key_F12, 111},
    };
    auto it = codes.find(qtKey);
    if (it == codes.end()) return std::nullopt;
    return it->second;
}
