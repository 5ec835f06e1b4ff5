// The stored form of a hot key and the recorder's handling of keys, those
// that another program takes before they reach it included.

#include <QKeyEvent>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sim/SimUI.h"
#include "preferences/PreferencesTestSupport.h"
#include "preferences/QYShortcutRecorderView.h"
#include "support/CaseName.h"

namespace {

class ShortcutRecorderTest : public qytest::PreferencesTest {};

TEST_F(ShortcutRecorderTest, StoredShortcutReadsBackOrReadsAsNone) {
    auto& defaults = platform::UserDefaults::standard();
    QYShortcut(12, QYKeys::commandMask | QYKeys::shiftMask).storeInUserDefaults("k");
    auto read = QYShortcut::fromUserDefaults("k");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->keyCode(), 12u);
    EXPECT_EQ(read->modifierFlags(), QYKeys::commandMask | QYKeys::shiftMask);
    EXPECT_EQ(read->keyCodeString(), "Q");
    EXPECT_EQ(read->modifierFlagsString(), "Shift+Super");

    // Not data, data that is no archive, an archive of something else, nothing at all.
    defaults.set("text", platform::Value("⌥⇥"));
    defaults.set("junk", platform::Value(platform::Data{{1, 2, 3}}));
    platform::Value::Dictionary other;
    other["keyCode"] = platform::Value("48");
    defaults.set("other", platform::Value(platform::Data{*platform::keyed_archive::archive(platform::Value(other))}));
    for (const char* key : {"text", "junk", "other", "never"}) EXPECT_FALSE(QYShortcut::fromUserDefaults(key)) << key;

    // Registered defaults count.
    platform::Value::Dictionary registered;
    registered["reg"] = platform::Value(platform::Data{QYShortcut(48, QYKeys::controlMask).archivedData()});
    defaults.registerDefaults(registered);
    EXPECT_EQ(QYShortcut::fromUserDefaults("reg"), QYShortcut(48, QYKeys::controlMask));
}

struct RecordingCase {
    const char* name;
    uint64_t key;
    uint64_t modifiers;
    bool stillRecording;
    std::optional<QYShortcut> stored;
};

class ShortcutRecordingTest : public ShortcutRecorderTest, public ::testing::WithParamInterface<RecordingCase> {};

TEST_P(ShortcutRecordingTest, TakesOnlyKeysWithModifiers) {
    const RecordingCase& c = GetParam();
    QYShortcutRecorderView recorder;
    recorder.setAssociatedUserDefaultsKey("hotKey");
    QYShortcut(48, QYKeys::optionMask).storeInUserDefaults("hotKey");
    recorder.startRecording();
    recorder.recordKey(c.key, c.modifiers);
    EXPECT_EQ(recorder.isRecording(), c.stillRecording);
    EXPECT_EQ(QYShortcut::fromUserDefaults("hotKey"), c.stored);
    recorder.stopRecording();
    if (!c.stored) {
        EXPECT_EQ(recorder.text().toStdString(), "Record Shortcut");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutRecordingTest,
    ::testing::Values(
        RecordingCase{"PlainKeyIsNoHotKey", 0, 0, true, QYShortcut(48, QYKeys::optionMask)},
        RecordingCase{"EscapeCancels", QYKeys::escape, 0, false, QYShortcut(48, QYKeys::optionMask)},
        RecordingCase{"OptionAloneCounts", 0, QYKeys::optionMask, false, QYShortcut(0, QYKeys::optionMask)},
        RecordingCase{"DeleteClears", QYKeys::deleteKey, 0, false, std::nullopt}),
    qytest::CaseName());

TEST_F(ShortcutRecorderTest, KeyEventsRecordThePhysicalKey) {
    QYShortcutRecorderView recorder;
    recorder.setAssociatedUserDefaultsKey("hotKey");
    recorder.startRecording();
    // A modifier pressed on its own is no key yet.
    QKeyEvent shiftAlone(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(&recorder, &shiftAlone);
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_FALSE(QYShortcut::fromUserDefaults("hotKey"));
    // Shift turns the 1 key into "!"; what is stored is the 1 key.
    QKeyEvent shiftedOne(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier | Qt::MetaModifier);
    QApplication::sendEvent(&recorder, &shiftedOne);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(QYShortcut::fromUserDefaults("hotKey"), QYShortcut(18, QYKeys::shiftMask | QYKeys::commandMask));
    EXPECT_EQ(recorder.text().toStdString(), "Shift+Super+1");
}

// A key that the window manager holds never reaches the recorder: the
// recorder says that it is taken and goes on recording; a key that reaches
// it in time is recorded and said to be taken by no one.
TEST_F(ShortcutRecorderTest, AKeyAnotherProgramTakesIsSaidToBeTaken) {
    auto& ui = platform::sim::SimUI::shared();
    QYShortcutRecorderView recorder;
    recorder.setAssociatedUserDefaultsKey("k");
    QYShortcut(platform::keys::tab, QYKeys::optionMask).storeInUserDefaults("k");
    recorder.startRecording();

    // A plain key is no shortcut; no key press at all is no news.
    ui.pressKeyAnywhere(platform::keys::a, 0);
    platform::RunLoop::main().runFor(1.0);
    EXPECT_FALSE(recorder.takenShortcut());

    ui.pressKeyAnywhere(platform::keys::tab, QYKeys::commandMask);
    platform::RunLoop::main().runFor(QYShortcutRecorderView::takenDelay - 0.05);
    EXPECT_FALSE(recorder.takenShortcut()) << "said before the key had its time to come";
    platform::RunLoop::main().runFor(0.1);
    ASSERT_TRUE(recorder.takenShortcut());
    EXPECT_EQ(recorder.takenShortcut()->displayName(), "Super+Tab");
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.text().toStdString(), "Super+Tab is taken: type another");
    EXPECT_NE(recorder.toolTip().indexOf("window manager"), -1);
    EXPECT_EQ(QYShortcut::fromUserDefaults("k"), QYShortcut(platform::keys::tab, QYKeys::optionMask)) << "kept";

    // The next key reaches the recorder: it is recorded, and nothing is taken.
    ui.pressKeyAnywhere(platform::keys::space, QYKeys::controlMask | QYKeys::optionMask);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(&recorder, &press);
    platform::RunLoop::main().runFor(1.0);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.takenShortcut());
    EXPECT_EQ(QYShortcut::fromUserDefaults("k"), QYShortcut(platform::keys::space, QYKeys::controlMask | QYKeys::optionMask));
    EXPECT_EQ(recorder.text().toStdString(), "Ctrl+Alt+Space");

    // Not recording, the desktop's keys are none of its business.
    ui.pressKeyAnywhere(platform::keys::tab, QYKeys::commandMask);
    platform::RunLoop::main().runFor(1.0);
    EXPECT_FALSE(recorder.takenShortcut());
}

}  // namespace
