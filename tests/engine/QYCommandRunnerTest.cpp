// The command runner, the open-tool call, openFile and the open tool itself.

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/QYApplicationsManager.h"
#include "engine/QYCommandRunner.h"
#include "platform/foundation/Process.h"
#include "engine/EngineTestSupport.h"
#include "support/CaseName.h"

namespace {

using qytest::EngineTest;

TEST(QYCommandRunner, argumentsReachTheProgramUnchangedAndOutputIsDecoded) {
    QYProcessCommandRunner runner;
    const std::string awkward = "/tmp/a b \"c\" $HOME `id` 'd' -e";
    EXPECT_EQ(runner.runCommand("/usr/bin/printf", {"%s|%s", awkward, "-b"}), awkward + "|-b");
    EXPECT_EQ(runner.runCommand("/usr/bin/printf", {"caf\xc3\xa9\n"}), "caf\xc3\xa9\n");
    EXPECT_EQ(runner.runCommand("/usr/bin/printf", {""}), "");
    EXPECT_EQ(runner.runCommand("/usr/bin/printf", {"\\377"}), QYCommandRunner::decodingFailureText);
    // Standard error is not part of the result.
    EXPECT_EQ(runner.runCommand("/bin/sh", {"-c", "echo out; echo err >&2"}), "out\n");
    EXPECT_FALSE(runner.runCommand("/nonexistent/program", {}).empty());
}

TEST(QYCommandRunner, aProgramPastTheDeadlineIsStoppedAndTheAnswerSaysSo) {
    QYProcessCommandRunner runner(0.3);
    const std::string answer = runner.runCommand("/bin/sleep", {"1000"});
    EXPECT_EQ(answer, QYCommandRunner::timedOutText("/bin/sleep", 0.3));
    EXPECT_EQ(answer, "--- /bin/sleep did not finish within 0.3 seconds and was stopped ---\n");
    EXPECT_EQ(QYProcessCommandRunner().runCommand("/usr/bin/printf", {"quick"}), "quick");
}

struct UTF8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class QYCommandRunnerUTF8 : public ::testing::TestWithParam<UTF8Case> {};

TEST_P(QYCommandRunnerUTF8, validation) {
    EXPECT_EQ(QYCommandRunner::isValidUTF8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, QYCommandRunnerUTF8,
    ::testing::Values(UTF8Case{"Empty", "", true}, UTF8Case{"Ascii", "plain", true},
                      UTF8Case{"TwoBytes", "\xc3\xa9", true}, UTF8Case{"ThreeBytes", "\xe2\x82\xac", true},
                      UTF8Case{"FourBytes", "\xf0\x9f\x98\x80", true}, UTF8Case{"NeverALeadByte", "\xff", false},
                      UTF8Case{"CutShort", "\xc3", false}, UTF8Case{"OverlongTwoBytes", "\xc0\xaf", false},
                      UTF8Case{"OverlongThreeBytes", "\xe0\x80\xaf", false},
                      UTF8Case{"Surrogate", "\xed\xa0\x80", false},
                      UTF8Case{"BeyondTheLastCodePoint", "\xf4\x90\x80\x80", false},
                      UTF8Case{"StrayContinuation", "a\x80", false}),
    qytest::CaseName());

class QYOpenFileTest : public EngineTest {};

struct OpenFileCase {
    const char* name;
    std::optional<std::string> output;  // none: the tool opens the file
    bool document;
    std::string error;
};

class QYOpenFileOutcome : public EngineTest, public ::testing::WithParamInterface<OpenFileCase> {};

TEST_P(QYOpenFileOutcome, completesOnceWithADocumentOrTheToolsOutput) {
    const OpenFileCase& c = GetParam();
    desktop().launch(spec("Editor", "org.example.editor"));
    auto app = record(desktop().applicationWithBundleId("org.example.editor"));
    runner->setOutput(c.output);
    int calls = 0;
    QYApplicationDocumentModelRef got;
    std::optional<std::string> error;
    const double start = platform::Clock::now();
    manager().openFile("/home/u/My%20Notes/a b.txt", app,
                       [&](QYApplicationDocumentModelRef d, std::optional<std::string> e) {
                           ++calls;
                           got = d;
                           error = e;
                       });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got != nullptr, c.document);
    if (c.document) {
        EXPECT_FALSE(error.has_value());
        EXPECT_EQ(got->documentPath(), "/home/u/My%20Notes/a b.txt");
        EXPECT_EQ(got->name(), "a b.txt");
        EXPECT_NEAR(platform::Clock::now() - start, 0.1, 1e-9);
    } else {
        EXPECT_EQ(error, c.error);
        EXPECT_DOUBLE_EQ(platform::Clock::now() - start, 0.0);
    }
    auto toolCalls = runner->calls();
    ASSERT_EQ(toolCalls.size(), 1u);
    EXPECT_EQ(toolCalls[0].launchPath, manager().openToolPath());
    EXPECT_EQ(toolCalls[0].arguments,
              (std::vector<std::string>{"-b", "org.example.editor", "/home/u/My%20Notes/a b.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    ToolOutputs, QYOpenFileOutcome,
    ::testing::Values(OpenFileCase{"Opened", std::nullopt, true, ""},
                      OpenFileCase{"OnlyANewLine", std::string("\n"), false, "\n"},
                      OpenFileCase{"AFailureLine", std::string("The file does not exist.\n"), false,
                                   "The file does not exist.\n"},
                      OpenFileCase{"NotUTF8", std::string("\xff\xfe"), false, QYCommandRunner::decodingFailureText}),
    qytest::CaseName());

TEST_F(QYOpenFileTest, anApplicationWithoutIdentifierStillCompletesOnce) {
    auto app = std::make_shared<QYApplicationModel>();
    int calls = 0;
    manager().openFile("/tmp/x", app, [&](QYApplicationDocumentModelRef d, std::optional<std::string> e) {
        ++calls;
        EXPECT_EQ(d, nullptr);
        EXPECT_TRUE(e && !e->empty());
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(runner->calls().empty());
}

// The real tool, when it has been built beside the test programs.
class QYOpenToolProgram : public ::testing::Test {
protected:
    void SetUp() override {
        tool = platform::Process::executableDirectory() + "/../bin/quillary-open";
        if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "quillary-open not built";
        const char* home = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(home, nullptr);
        dataHome = home;
        mkdir(home, 0700);
        mkdir((dataHome + "/applications").c_str(), 0700);
    }
    // A desktop entry of that id in the user's applications folder; by
    // default one that opens folders (the tests open "/").
    void addEntry(const std::string& id, const std::string& name, const std::string& exec,
                  const std::string& more = "MimeType=inode/directory;\n") const {
        std::ofstream(dataHome + "/applications/" + id + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\n" << more;
    }
    std::string tool;
    std::string dataHome;
    QYProcessCommandRunner runner;
};

TEST_F(QYOpenToolProgram, reportsFailuresOnStandardOutput) {
    // A path that looks like an option is still a path.
    std::string out = runner.runCommand(tool, {"-b", "org.example.none", "-x-no-such-file"});
    EXPECT_NE(out.find("-x-no-such-file"), std::string::npos) << out;
    out = runner.runCommand(tool, {"-b", "org.example.none", "/"});
    EXPECT_NE(out.find("org.example.none"), std::string::npos) << out;
    EXPECT_FALSE(runner.runCommand(tool, {"/tmp"}).empty());
    EXPECT_FALSE(runner.runCommand(tool, {"-x", "id", "/tmp"}).empty());
    auto status = platform::Process::run(tool, {"-b", "org.example.none", "/"});
    EXPECT_NE(status.exitStatus, 0);
}

// A document goes only to an entry that takes it as one: never to a
// terminal emulator (the file would be its command), to an entry without
// file field codes (it would be appended to Exec), or to one that does not
// declare the file's type. Nothing is started then.
TEST_F(QYOpenToolProgram, refusesApplicationsThatDoNotTakeTheDocument) {
    const std::string folder = dataHome + "/refused";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    const std::string marker = folder + "/ran";
    const std::string script = folder + "/mark.sh";
    std::ofstream(script) << "#!/bin/sh\ntouch '" << marker << "'\n";
    chmod(script.c_str(), 0700);
    const std::string text = folder + "/notes.txt";
    std::ofstream(text) << "notes\n";
    struct Case {
        const char* name;
        const char* id;
        std::string exec, more, path, reason;
    } cases[] = {
        {"a terminal emulator", "org.example.term", script + " %f",
         "Categories=System;TerminalEmulator;\nMimeType=text/plain;\n", text, "is a terminal emulator"},
        {"no file field code", "org.example.bare", script, "MimeType=text/plain;\n", text, "takes no files or URLs"},
        {"a type it does not declare", "org.example.pictures", script + " %F", "MimeType=image/png;\n", text,
         "does not declare the type text/plain"},
        {"a folder to a text editor", "org.example.editor", script + " %U", "MimeType=text/plain;\n", folder,
         "does not declare the type inode/directory"},
        {"a device", "org.example.editor", script + " %U", "MimeType=text/plain;\n", "/dev/null",
         "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addEntry(c.id, c.name, c.exec, c.more);
        const std::string out = runner.runCommand(tool, {"-b", c.id, c.path});
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(marker)) << "the application was started";
    }
    // The same document to an editor that declares its type is opened.
    addEntry("org.example.editor", "Editor", script + " %U", "MimeType=text/plain;\n");
    EXPECT_EQ(runner.runCommand(tool, {"-b", "org.example.editor", text}), "");
    for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) platform::Process::run("/bin/sleep", {"0.05"});
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the editor was not started";
}

// A session bus that takes the connection and never answers: the tool ends
// within its own bound, with a failure line, before the runner's deadline.
TEST_F(QYOpenToolProgram, aSilentSessionBusEndsWithAFailure) {
    addEntry("org.example.quiet", "Quiet", "/bin/true %f");
    const std::string socketPath = dataHome + "/silent-bus";
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ::unlink(socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);  // connections wait in the backlog, never answered

    auto r = platform::Process::run(tool, {"-b", "org.example.quiet", "/"},
                                    {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath},
                                     {"QUILLARY_OPEN_TIMEOUT", "1"}},
                                    20);
    close(listener);
    ::unlink(socketPath.c_str());
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.standardOutput, "Unable to open / with org.example.quiet: no answer within 1 seconds.\n");
}

// While it lives, this process becomes the parent of every process orphaned
// below it (what the tool starts and leaves running); when it goes, it ends
// them and collects them, so that nothing the test started outlives it.
class AdoptedProcesses {
public:
    AdoptedProcesses() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~AdoptedProcesses() {
        const std::vector<pid_t> children = list();
        for (pid_t pid : children) kill(pid, SIGKILL);
        for (pid_t pid : children) waitpid(pid, nullptr, 0);
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    AdoptedProcesses(const AdoptedProcesses&) = delete;
    AdoptedProcesses& operator=(const AdoptedProcesses&) = delete;

    // The children of this process now, from /proc.
    static std::vector<pid_t> list() {
        std::vector<pid_t> children;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            // "pid (command) state ppid ...": the command may hold spaces.
            const std::size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == getpid()) children.push_back(static_cast<pid_t>(std::stoi(name)));
        }
        return children;
    }
};

TEST_F(QYOpenToolProgram, theLaunchedApplicationDoesNotKeepTheOutputOpen) {
    AdoptedProcesses adopted;
    // A folder of this run's own: a repeated run never reads an earlier pid.
    std::string folder = dataHome + "/lingering-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string pidFile = folder + "/pid";
    const std::string script = folder + "/lingering.sh";
    {
        std::ofstream s(script);
        s << "#!/bin/sh\necho $$ > '" << pidFile << ".part' && mv '" << pidFile << ".part' '" << pidFile
          << "'\nexec sleep 600\n";
    }
    chmod(script.c_str(), 0700);
    addEntry("org.example.lingering", "Lingering", script + " %f");
    // Returns once the tool exits; a child holding the pipe would hold it 600 s.
    EXPECT_EQ(runner.runCommand(tool, {"-b", "org.example.lingering", "/"}), "");
    pid_t child = 0;
    for (int i = 0; i < 200 && child == 0; ++i) {
        std::ifstream p(pidFile);
        p >> child;
        if (child == 0) platform::Process::run("/bin/sleep", {"0.05"});
    }
    ASSERT_GT(child, 0) << "the application was not started";
    // It outlived the tool that started it: it is one of the orphans adopted here.
    const std::vector<pid_t> children = AdoptedProcesses::list();
    EXPECT_NE(std::find(children.begin(), children.end(), child), children.end());
}

}  // namespace
