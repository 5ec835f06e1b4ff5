// A browser's session file on its way into the data file: the bytes read as
// a Chromium or a Firefox session (the first byte chooses), every tab handed
// on as the browser backends hand it on (cleaned), turned into tab
// documents as the tab list's answer is, gathered into a group as a capture
// does, archived as a save does and read back as a load does. Whatever the
// session holds, the save never fails and the documents come back as they
// went in. The tabs as the readers gave them, uncleaned, are saved as well:
// a value that escaped every cleaner still never stops a save.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "model/QYApplicationDocumentModel.h"
#include "model/QYApplicationModel.h"
#include "model/QYGroupElementModel.h"
#include "model/QYGroupModel.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Text.h"
#include "platform/script/Script.h"
#include "platform/sim/SimDesktop.h"
#include "platform/x11/X11Browser.h"
#include "platform/x11/X11Chromium.h"
#include "platform/x11/X11Firefox.h"
#include "scripting/QYAppleScriptManager.h"
#include "store/QYDataFile.h"

using platform::AppleEventDescriptor;
using platform::Value;
using namespace platform::x11;

namespace {

constexpr std::size_t kMaxTabs = 64;  // enough to mix every kind of tab, small enough to stay fast

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::vector<BrowserWindow> readWindows(std::string_view bytes, bool chromium) {
    std::vector<BrowserWindow> out;
    auto add = [&](const std::string& url, const std::string& title) {
        if (out.empty()) out.emplace_back();
        if (out.back().tabs.size() < kMaxTabs) out.back().tabs.push_back({url, title});
    };
    if (chromium) {
        if (auto session = chromium::readSession(bytes))
            for (const auto& w : session->windows)
                for (const auto& t : w.tabs) add(t.url, t.title);
    } else {
        auto session = firefox::readSession(bytes);
        if (!session) session = firefox::readSessionText(bytes);
        if (session)
            for (const auto& w : *session)
                for (const auto& t : w.tabs) add(t.url, t.title);
    }
    return out;
}

AppleEventDescriptor text(const std::string& s) { return AppleEventDescriptor::descriptorWithString(s); }

// The tab list's answer: per tab {{left, top, right, bottom}, title, URL, window id}.
AppleEventDescriptor tabList(const std::vector<BrowserTab>& tabs) {
    AppleEventDescriptor list = AppleEventDescriptor::listDescriptor();
    for (const BrowserTab& tab : tabs) {
        AppleEventDescriptor bounds = AppleEventDescriptor::listDescriptor();
        for (const char* edge : {"0", "23", "800", "623"}) bounds.insertDescriptor(text(edge), 0);
        AppleEventDescriptor item = AppleEventDescriptor::listDescriptor();
        item.insertDescriptor(bounds, 0);
        item.insertDescriptor(text(tab.title), 0);
        item.insertDescriptor(text(tab.url), 0);
        item.insertDescriptor(text("7"), 0);
        list.insertDescriptor(item, 0);
    }
    return list;
}

QYGroupModelRef group(const std::string& name, const QYApplicationDocumentModelList& documents) {
    auto application = std::make_shared<QYApplicationModel>(Value::Dictionary{
        {"name", Value("Browser")}, {"executablePath", Value("file:///usr/bin/browser")}, {"bundleId", Value("browser")}});
    auto element = std::make_shared<QYGroupElementModel>();
    element->setApplication(application);
    element->setDocuments(documents);
    auto g = std::make_shared<QYGroupModel>();
    g->setName(name);
    g->setElements({element});
    return g;
}

struct Text {
    std::string name;
    std::optional<std::string> path;
    bool operator==(const Text&) const = default;
};

std::vector<std::vector<Text>> documentTexts(const std::vector<QYGroupModelRef>& groups) {
    std::vector<std::vector<Text>> out;
    for (const auto& g : groups) {
        out.emplace_back();
        for (const auto& e : g->elements())
            for (const auto& d : e->documents()) out.back().push_back({d->name(), d->documentPath()});
    }
    return out;
}

}  // namespace

// Records ask the desktop for icons.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::sim::SimDesktop::shared().install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool chromium = (data[0] & 1) == 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<BrowserWindow> raw = readWindows(bytes, chromium);
    if (raw.empty()) return 0;
    const std::vector<BrowserWindow> cleaned = browser::cleaned(raw);
    for (const BrowserTab& tab : cleaned.front().tabs)
        if (!platform::isCleanText(tab.url) || !platform::isCleanText(tab.title)) fault("a tab was not cleaned");

    std::vector<QYGroupModelRef> groups;
    if (auto tabs = QYAppleScriptManager::parseTabsList(tabList(cleaned.front().tabs))) {
        for (const auto& d : *tabs)
            if (!platform::isCleanText(d->name()) || !platform::isCleanText(d->documentPath().value_or("")))
                fault("a tab document holds text the data file cannot keep");
        groups.push_back(group("Captured", *tabs));
    }
    // The uncleaned values, put into records past the constructors.
    QYApplicationDocumentModelList rawDocuments;
    for (const BrowserTab& tab : raw.front().tabs) {
        auto d = std::make_shared<QYApplicationDocumentModel>();
        d->setName(tab.title);
        d->setDocumentPath(tab.url);
        d->setIsTab(true);
        rawDocuments.push_back(d);
    }
    groups.push_back(group("Raw", rawDocuments));

    Value::Array stored;
    for (const auto& g : groups) stored.emplace_back(g->dictionaryRepresentation());
    platform::PlistError error;
    auto archive = platform::keyed_archive::archive(Value(Value::Dictionary{{"groups", Value(stored)}}), &error);
    if (!archive) {
        std::fprintf(stderr, "the captured groups cannot be archived: %s\n", error.message.c_str());
        std::abort();
    }
    auto again = platform::keyed_archive::unarchive(*archive, &error);
    if (!again || !qystore::hasStoredShape(*again)) fault("the archive of the captured groups cannot be read");
    std::vector<QYGroupModelRef> loaded;
    for (const Value& entry : *again->find("groups")->array())
        if (auto g = QYGroupModel::fromDictionary(*entry.dictionary())) loaded.push_back(g);
    if (loaded.size() != groups.size()) fault("a captured group was not read back");

    // The cleaned group comes back exactly; the raw one as the cleaner makes it.
    std::vector<std::vector<Text>> expected = documentTexts(groups);
    for (Text& t : expected.back()) {
        t.name = platform::cleanText(t.name);
        if (t.path) t.path = platform::cleanText(*t.path);
    }
    if (documentTexts(loaded) != expected) fault("the documents read back differ from those saved");
    return 0;
}
