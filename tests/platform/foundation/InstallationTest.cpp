// Telling an installed program from one in a build folder, and reading the
// values of its desktop entry.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Installation.h"
#include "support/CaseName.h"

namespace fs = platform::fs;
namespace inst = platform::installation;

namespace {

void write(const std::string& path, const std::string& text) {
    ASSERT_TRUE(fs::createDirectory(fs::deletingLastPathComponent(path)));
    ASSERT_TRUE(fs::writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end())));
}

std::string entryNaming(const std::string& tryExec) {
    return "[Desktop Entry]\nType=Application\nName=Quillary\nExec=" + tryExec + "\nTryExec=" + tryExec + "\n";
}

struct InstallCase {
    const char* name;
    // Lays out the prefix; answers the program to ask about.
    std::function<std::string(const std::string& prefix)> layOut;
    bool installed;
};

class InstallationTest : public ::testing::TestWithParam<InstallCase> {};

TEST_P(InstallationTest, IsTheProgramBesideAnEntryThatNamesIt) {
    const InstallCase& c = GetParam();
    const std::string prefix = fs::joinPath(fs::homeDirectory(), std::string("prefix-") + c.name);
    const std::string program = c.layOut(prefix);
    std::optional<inst::Installation> found = inst::of(program);
    ASSERT_EQ(found.has_value(), c.installed);
    if (found) {
        EXPECT_EQ(found->program, *fs::realPath(program));
        const std::string root = fs::deletingLastPathComponent(fs::deletingLastPathComponent(*fs::realPath(program)));
        EXPECT_EQ(found->desktopEntry, root + "/share/applications/app.quillary.Quillary.desktop");
    }
}

const std::string kEntry = "/share/applications/app.quillary.Quillary.desktop";

INSTANTIATE_TEST_SUITE_P(
    Layouts, InstallationTest,
    ::testing::Values(
        InstallCase{"Installed",
                    [](const std::string& p) {
                        write(p + "/bin/quillary", "program");
                        write(p + kEntry, entryNaming(p + "/bin/quillary"));
                        return p + "/bin/quillary";
                    },
                    true},
        InstallCase{"InstalledUnderAPrefixWithSpaces",
                    [](const std::string& p) {
                        const std::string spaced = p + "/my apps";
                        write(spaced + "/bin/quillary", "program");
                        write(spaced + kEntry, "[Desktop Entry]\nExec=\"" + spaced + "/bin/quillary\"\nTryExec=" +
                                                   spaced + "/bin/quillary\n");
                        return spaced + "/bin/quillary";
                    },
                    true},
        InstallCase{"BuildFolderWithoutAnEntry",
                    [](const std::string& p) {
                        write(p + "/bin/quillary", "program");
                        return p + "/bin/quillary";
                    },
                    false},
        InstallCase{"EntryOfAnotherInstallation",
                    [](const std::string& p) {
                        write(p + "/bin/quillary", "program");
                        write(p + "/elsewhere/bin/quillary", "program");
                        write(p + kEntry, entryNaming(p + "/elsewhere/bin/quillary"));
                        return p + "/bin/quillary";
                    },
                    false},
        InstallCase{"EntryWithARelativeTryExec",
                    [](const std::string& p) {
                        write(p + "/bin/quillary", "program");
                        write(p + kEntry, entryNaming("quillary"));
                        return p + "/bin/quillary";
                    },
                    false},
        InstallCase{"EntryWithTryExecInAnotherGroup",
                    [](const std::string& p) {
                        write(p + "/bin/quillary", "program");
                        write(p + kEntry, "[Desktop Entry]\nName=Quillary\n[Desktop Action x]\nTryExec=" + p +
                                              "/bin/quillary\n");
                        return p + "/bin/quillary";
                    },
                    false},
        InstallCase{"ProgramOutsideABinFolder",
                    [](const std::string& p) {
                        write(p + "/build/quillary", "program");
                        write(p + "/build" + kEntry, entryNaming(p + "/build/quillary"));
                        return p + "/build/quillary";
                    },
                    false},
        InstallCase{"EntryThatIsAFifo",
                    [](const std::string& p) {
                        write(p + "/bin/quillary", "program");
                        EXPECT_TRUE(fs::createDirectory(p + "/share/applications"));
                        EXPECT_EQ(::mkfifo((p + kEntry).c_str(), 0600), 0);
                        return p + "/bin/quillary";
                    },
                    false},
        InstallCase{"MissingProgram", [](const std::string& p) { return p + "/bin/quillary"; }, false}),
    qytest::CaseName());

struct ValueCase {
    const char* name;
    const char* text;
    const char* key;
    std::optional<std::string> value;
};

class DesktopEntryValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DesktopEntryValueTest, ReadsTheMainGroupsValue) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(inst::desktopEntryValue(c.text, c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DesktopEntryValueTest,
    ::testing::Values(
        ValueCase{"Plain", "[Desktop Entry]\nTryExec=/usr/bin/quillary\n", "TryExec", "/usr/bin/quillary"},
        ValueCase{"SpacesAroundTheSign", "[Desktop Entry]\nTryExec = /opt/q/bin/quillary\r\n", "TryExec",
                  "/opt/q/bin/quillary"},
        ValueCase{"Escapes", "[Desktop Entry]\nTryExec=\\s/a\\\\b\\tc\n", "TryExec", " /a\\b\tc"},
        ValueCase{"CommentsAndOtherKeys", "# TryExec=/no\n[Desktop Entry]\nTryExecX=/no\nTryExec=/yes", "TryExec",
                  "/yes"},
        ValueCase{"OnlyInAnotherGroup", "[Other]\nTryExec=/no\n[Desktop Entry]\nName=x\n", "TryExec", std::nullopt},
        ValueCase{"LocalizedKeyIsAnotherKey", "[Desktop Entry]\nName[de]=Q\n", "Name", std::nullopt},
        ValueCase{"Empty", "", "TryExec", std::nullopt}),
    qytest::CaseName());

}  // namespace
