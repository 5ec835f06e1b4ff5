// The stored form of a hot key and the recorder's handling of keys.

#include <QKeyEvent>

#include "platform/foundation/PropertyList.h"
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

}  // namespace
