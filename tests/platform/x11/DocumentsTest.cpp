// The rule that names a window's file: its title, the files its process
// holds open, and the desktop's recent files.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/x11/X11Documents.h"

using namespace platform::x11::documents;

namespace {

namespace fsys = std::filesystem;

class Documents : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fsys::path(std::getenv("HOME")) / ("documents-" + std::to_string(::getpid()));
        fsys::create_directories(folder_);
    }
    void TearDown() override { fsys::remove_all(folder_); }
    std::string make(const std::string& name) {
        fsys::path p = folder_ / name;
        fsys::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p.string();
    }
    fsys::path folder_;
};

struct TitleCase {
    const char* name;
    const char* title;
    std::vector<std::string> paths;
    std::vector<std::string> names;
};

class TitlePartsOf : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitlePartsOf, Title) {
    const TitleCase& c = GetParam();
    TitleParts parts = titleParts(c.title);
    EXPECT_EQ(parts.paths, c.paths);
    EXPECT_EQ(parts.names, c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, TitlePartsOf,
    ::testing::Values(TitleCase{"PathAndSuffix",
                               "/home/u/todo.txt - Mousepad",
                               {"/home/u/todo.txt", "/home/u/todo.txt - Mousepad"},
                               {"todo.txt"}},
                      TitleCase{"ModifiedPath", "*/home/u/a b.txt", {"/home/u/a b.txt"}, {"a b.txt"}},
                      TitleCase{"ModifiedWithSuffix", "* notes.md - Editor", {}, {"notes.md"}},
                      TitleCase{"EmDashSuffix", "paper.pdf \u2014 Viewer", {}, {"paper.pdf"}},
                      TitleCase{"FolderBeside", "todo.txt (~/docs) - gedit", {}, {"todo.txt (~/docs)", "todo.txt"}},
                      TitleCase{"NameAlone", "paper.pdf", {}, {"paper.pdf"}},
                      TitleCase{"DashInName", "a - b - App", {}, {"a - b"}},
                      TitleCase{"Empty", "  ", {}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Documents, TheTitlesPathComesFirstThenTheOpenFilesOfTheProcess) {
    const std::string shown = make("shown.txt");
    EXPECT_EQ(windowDocument("*" + shown + " - Mousepad", 0, {}), shown);
    EXPECT_FALSE(windowDocument((folder_ / "missing.txt").string() + " - Mousepad", 0, {}));

    // A viewer whose title is the file's name and which holds it open.
    const std::string held = make("deep/inside/held.pdf");
    int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(windowDocument("held.pdf", ::getpid(), {}), held);
    EXPECT_EQ(windowDocument("held.pdf \u2014 Viewer", ::getpid(), {}), held);
    ::close(fd);
    EXPECT_FALSE(windowDocument("held.pdf", ::getpid(), {})) << "no longer open, and not recent";
}

std::string xbel(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
           "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
           "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
           entries + "</xbel>\n";
}

std::string bookmark(const std::string& path, const std::string& modified, const std::string& app,
                     const std::string& exec) {
    return "<bookmark href=\"file://" + path + "\" added=\"2026-01-01T10:00:00Z\" modified=\"" + modified +
           "\" visited=\"2026-01-01T10:00:00Z\"><info><metadata owner=\"http://freedesktop.org\">"
           "<bookmark:applications><bookmark:application name=\"" + app + "\" exec=\"&apos;" + exec +
           " %u&apos;\" modified=\"" + modified + "\" count=\"1\"/></bookmark:applications></metadata></info></bookmark>\n";
}

TEST_F(Documents, RecentFilesGiveTheNewestExistingFileOfThatNameForThisApplication) {
    const std::string older = make("old/report.pdf");
    const std::string newer = make("new/report.pdf");
    const std::string gone = (folder_ / "gone/report.pdf").string();
    const std::string other = make("other/report.pdf");
    auto recent = readRecentFiles(xbel(bookmark(older, "2026-01-02T10:00:00Z", "Document Viewer", "atril") +
                                       bookmark(newer, "2026-01-03T10:00:00Z", "Document Viewer", "atril") +
                                       bookmark(gone, "2026-01-04T10:00:00Z", "Document Viewer", "atril") +
                                       bookmark(other, "2026-01-05T10:00:00Z", "Writer", "writer")));
    ASSERT_EQ(recent.size(), 4u);
    EXPECT_EQ(recent[0].applicationNames, std::vector<std::string>{"Document Viewer"});
    EXPECT_EQ(recent[0].applicationPrograms, std::vector<std::string>{"atril"});

    EXPECT_EQ(newestRecentFile(recent, "report.pdf", {{"document viewer"}, {}}), newer) << "by name, any case";
    EXPECT_EQ(newestRecentFile(recent, "report.pdf", {{}, {"atril"}}), newer) << "by program";
    EXPECT_EQ(newestRecentFile(recent, "report.pdf", {{"Writer"}, {}}), other);
    EXPECT_FALSE(newestRecentFile(recent, "report.pdf", {{"Mousepad"}, {"mousepad"}}));
    EXPECT_FALSE(newestRecentFile(recent, "summary.pdf", {{"Document Viewer"}, {}}));
}

// A file whose path is not UTF-8 is never a window's document: the data
// file could not keep the path, and a cleaned one names another file.
TEST_F(Documents, APathThatIsNotTextIsPassedOver) {
    const std::string latin1 = make("caf\xe9/report.pdf");
    const std::string plain = make("plain/report.pdf");
    ASSERT_TRUE(fsys::exists(latin1));
    auto recent = readRecentFiles(xbel(bookmark(folder_.string() + "/caf%E9/report.pdf", "2026-01-05T10:00:00Z",
                                                "Document Viewer", "atril") +
                                       bookmark(plain, "2026-01-02T10:00:00Z", "Document Viewer", "atril")));
    ASSERT_EQ(recent.size(), 1u) << "the entry of the Latin-1 folder is left out";
    EXPECT_EQ(newestRecentFile(recent, "report.pdf", {{"Document Viewer"}, {}}), plain);

    const std::string held = make("caf\xe9/held.pdf");
    int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(windowDocument("held.pdf", ::getpid(), {})) << "held open, but its path is not text";
    ::close(fd);
}

TEST(RecentFiles, WhatIsNoBookmarkListGivesNoEntries) {
    for (const std::string& bytes : {std::string(), std::string("<xbel"), std::string("\0\1\2", 3),
                                    std::string("<?xml version=\"1.0\"?><html/>"),
                                    xbel("<bookmark href=\"http://example.com/\" added=\"x\"/>")})
        EXPECT_TRUE(readRecentFiles(bytes).empty());
}

}  // namespace
