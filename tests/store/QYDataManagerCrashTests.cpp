// Saving never leaves a half-written data file: a child process that saves
// in a loop is killed at random moments, and each time the file that
// remains loads and holds one whole set of groups.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "model/QYApplicationDocumentModel.h"
#include "store/StoreTest.h"

using platform::Value;
using qytest::TestStore;

namespace {

// Generation g: 1 + g % 6 groups named "g<g> <i>/<count>", each with a few
// elements so that a save takes long enough to be interrupted.
std::vector<QYGroupModelRef> generation(uint64_t g) {
    const int count = 1 + static_cast<int>(g % 6);
    std::vector<QYGroupModelRef> groups;
    for (int i = 0; i < count; ++i) {
        auto group = std::make_shared<QYGroupModel>();
        group->setName("g" + std::to_string(g) + " " + std::to_string(i) + "/" + std::to_string(count));
        QYGroupElementModelList elements;
        for (int e = 0; e < 8; ++e) {
            auto element = std::make_shared<QYGroupElementModel>();
            element->setFrame({1.0 * e, 2.0 * i}, {640, 480});
            auto document = std::make_shared<QYApplicationDocumentModel>(
                "document " + std::to_string(e), "/home/user/document-" + std::to_string(e) + ".txt", false, e);
            document->setFrame({3.0 * e, 4}, {500, 400});
            element->setDocuments({document});
            elements.push_back(element);
        }
        group->setElements(elements);
        groups.push_back(group);
    }
    return groups;
}

// Empty when the groups are one whole generation, else what is wrong.
std::string wholeGeneration(const std::vector<QYGroupModelRef>& groups) {
    if (groups.empty()) return "no groups";
    std::string tag = groups[0]->name().substr(0, groups[0]->name().find(' '));
    const uint64_t g = std::stoull(tag.substr(1));
    std::vector<QYGroupModelRef> expected = generation(g);
    if (groups.size() != expected.size()) return "a generation with a part of its groups";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i]->dictionaryRepresentation() != expected[i]->dictionaryRepresentation()) {
            return "group " + std::to_string(i) + " differs from its generation: " +
                   Value(groups[i]->dictionaryRepresentation()).description() + " vs " +
                   Value(expected[i]->dictionaryRepresentation()).description();
        }
    }
    return "";
}

}  // namespace

class StoreCrashTest : public qytest::StoreTest {};

TEST_F(StoreCrashTest, KilledWhileSavingLeavesAWholeSetOfGroups) {
    desktop().setTrusted(false);  // loads read the file only
    TestStore store;
    store.loadData();
    store.setGroups(generation(0));
    store.saveData();

    // How long one save takes here, so that the kills can be spread over the
    // whole of a save (the child is killed, nothing waits on a pause).
    auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) store.saveData();
    const auto saveTime = (std::chrono::steady_clock::now() - began) / 5;

    std::mt19937 random(20260101);
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child: only this thread runs; it saves generation after
            // generation and reports each one that is on disk.
            ::close(progress[0]);
            for (uint64_t g = 1;; ++g) {
                store.setGroups(generation(static_cast<uint64_t>(round) * 1'000'000 + g));
                store.saveData();
                if (::write(progress[1], "s", 1) != 1) ::_exit(1);
            }
        }
        ::close(progress[1]);
        // After 1 to 3 finished saves, kill at a random point of the next ones.
        char byte;
        for (int saves = 1 + static_cast<int>(random() % 3); saves > 0; --saves) {
            if (::read(progress[0], &byte, 1) != 1) break;
        }
        const auto killAt = std::chrono::steady_clock::now() + saveTime * (random() % 1000) / 500;
        while (std::chrono::steady_clock::now() < killAt) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself in round " << round;

        TestStore reader;
        reader.loadData();
        ASSERT_EQ(wholeGeneration(reader.groups()), "") << "round " << round;
    }
    // No file was ever found unreadable, and kills did land in the middle of
    // saves: their temporary files were left behind.
    int interrupted = 0;
    for (const auto& name : platform::fs::listDirectory(dataFolder())) {
        EXPECT_EQ(name.find("unreadable"), std::string::npos) << name;
        interrupted += name.rfind(".data.plist.tmp-", 0) == 0;
    }
    std::printf("%d of %d kills interrupted a save\n", interrupted, kRounds);
    EXPECT_GT(interrupted, 0);
}
