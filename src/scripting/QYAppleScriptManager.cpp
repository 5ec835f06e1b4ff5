#include "scripting/QYAppleScriptManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "model/QYText.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/OperationQueue.h"
#include "scripting/AppleEventDescriptorConversion.h"

using platform::AppleEventDescriptor;
using platform::Value;

namespace {

// Script text: unindented lines, each ending with one blank and a line feed
// unless the line says otherwise.
class ScriptText {
public:
    ScriptText& line(const std::string& text) {
        text_ += text;
        text_ += " \n";
        return *this;
    }
    // The last line of a script that ends without a line end.
    ScriptText& last(const std::string& text) {
        text_ += text;
        return *this;
    }
    ScriptText& raw(const std::string& text) {
        text_ += text;
        return *this;
    }
    std::string str() const { return text_; }

private:
    std::string text_;
};

std::string quoted(const std::string& text) { return "\"" + QYAppleScriptManager::escape(text) + "\""; }

// A bundle identifier that the platform singles out, compared without
// regard to case; an identifier the platform leaves empty matches nothing.
bool isWellKnown(const std::string& bundleId, const std::string& wellKnown) {
    return !wellKnown.empty() && qytext::lowercase(bundleId) == qytext::lowercase(wellKnown);
}

std::optional<std::string> resultText(const std::optional<AppleEventDescriptor>& result) {
    if (!result) return std::nullopt;
    return result->stringValue();
}

}  // namespace

std::optional<AppleEventDescriptor> QYAppleScriptManager::runScript(const std::string& source) {
    platform::AppleScript script(source);
    return script.executeAndReturnError(nullptr);
}

// ---- Helpers

// Doubling each backslash and then preceding each quote with one comes to
// one backslash before each of either: the script literal's own escaping.
std::string QYAppleScriptManager::escape(const std::string& text) { return platform::scriptEscaped(text); }

std::string QYAppleScriptManager::stringList(const std::vector<std::string>& texts) {
    std::string out = "{";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        out += quoted(texts[i]);
    }
    return out + "}";
}

std::optional<int64_t> QYAppleScriptManager::integerText(const std::string& text) {
    std::size_t start = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) start = 1;
    if (start >= text.size()) return std::nullopt;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(first, end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::string QYAppleScriptManager::numberText(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string text = buf;
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// ---- Browser tab lists

std::string QYAppleScriptManager::tabListScript(const std::string& bundleIdentifier) {
    return ScriptText()
        .line("tell application id " + quoted(bundleIdentifier))
        .line("set tabsList to {}")
        .line("set topWindows to every window whose name is not \"\"")
        .line("set numWindows to the number of topWindows")
        .line("repeat with x from 1 to numWindows")
        .line("set winBounds to bounds of window x")
        .line("set numTabs to the number of tabs in window x")
        .line("repeat with y from 1 to numTabs")
        .line("set tabUrl to the URL of tab y of window x")
        .line("set tabTitle to the name of tab y of window x")
        .line("set winId to id of window x")
        .line("set end of tabsList to {winBounds, tabTitle, tabUrl, winId}")
        .line("end repeat")
        .line("end repeat")
        .line("return tabsList")
        .last("end tell")
        .str();
}

std::string QYAppleScriptManager::openDocumentsScript(const std::string& bundleIdentifier) {
    return ScriptText()
        .line("tell application id " + quoted(bundleIdentifier))
        .line("set documentsList to {}")
        .line("repeat with i from 1 to the count of windows")
        .line("set documentPath to \"\"")
        .line("if exists window i then")
        .line("try")
        .line("set currentDocument to document of window i")
        .line("set fileUrl to file of currentDocument")
        .line("set filePath to fileUrl as alias")
        .line("set documentPath to POSIX path of filePath")
        .line("end try")
        .line("if documentPath = \"\" then")
        .line("try")
        .line("set currentUrl to target of window i as alias")
        .line("set documentPath to POSIX path of currentUrl")
        .line("end try")
        .line("end if")
        .line("if documentPath is not \"\" then")
        .line("set winBounds to bounds of window i")
        .line("set winId to id of window i")
        .line("set end of documentsList to {winBounds, documentPath, winId}")
        .line("end if")
        .line("end if")
        .line("end repeat")
        .line("return documentsList")
        .last("end tell")
        .str();
}

std::optional<QYApplicationDocumentModelList> QYAppleScriptManager::openDocumentsOf(
    const platform::RunningApplicationRef& app) {
    if (!app || app->isTerminated()) return std::nullopt;
    std::optional<std::string> bundleId = app->bundleIdentifier();
    if (!bundleId) return std::nullopt;
    std::optional<AppleEventDescriptor> result = runScript(openDocumentsScript(*bundleId));
    if (!result) return std::nullopt;
    return parseOpenDocuments(*result);
}

namespace {
// A window's bounds as a script gives them: four integer texts (left, top,
// right, bottom); false when the list is not that.
bool boundsEdges(const Value::Array& bounds, int64_t (&edges)[4]) {
    if (bounds.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string* text = bounds[i].string();
        std::optional<int64_t> edge = text ? QYAppleScriptManager::integerText(*text) : std::nullopt;
        if (!edge) return false;
        edges[i] = *edge;
    }
    return true;
}
}  // namespace

std::optional<QYApplicationDocumentModelList> QYAppleScriptManager::parseOpenDocuments(
    const AppleEventDescriptor& result) {
    int64_t count = result.numberOfItems();
    if (count <= 0) return std::nullopt;
    QYApplicationDocumentModelList documents;
    for (int64_t index = 1; index <= count; ++index) {
        std::optional<AppleEventDescriptor> item = result.descriptorAtIndex(index);
        if (!item) continue;
        std::optional<Value::Array> values = arrayValue(*item);
        if (!values || values->size() != 3) continue;
        const Value::Array* bounds = (*values)[0].array();
        const std::string* path = (*values)[1].string();
        const std::string* windowId = (*values)[2].string();
        if (!bounds || !path || path->empty() || path->front() != '/' || !windowId) continue;
        int64_t edges[4];
        if (!boundsEdges(*bounds, edges) || edges[2] < edges[0] || edges[3] < edges[1]) continue;
        // A folder's POSIX path ends in "/"; its name is its last component.
        std::string file = *path;
        while (file.size() > 1 && file.back() == '/') file.pop_back();
        const bool known = std::any_of(documents.begin(), documents.end(), [&](const auto& d) {
            return d->documentPath() == file;
        });
        if (known) continue;  // one document per file, at its front window's frame
        auto document = QYApplicationDocumentModel::withPath(file);
        document->setWindowId(integerText(*windowId));
        const double left = double(edges[0]), top = double(edges[1]);
        document->setFrame(platform::Point{left, top}, platform::Size{double(edges[2]) - left, double(edges[3]) - top});
        documents.push_back(std::move(document));
    }
    if (documents.empty()) return std::nullopt;
    return documents;
}

std::optional<QYApplicationDocumentModelList> QYAppleScriptManager::tabsOfBrowser(
    const platform::RunningApplicationRef& app) {
    if (!app) return std::nullopt;
    std::optional<std::string> bundleId = app->bundleIdentifier();
    if (!bundleId) return std::nullopt;
    const platform::WellKnownApplications& known = platform::workspace::wellKnown();
    if (isWellKnown(*bundleId, known.safari) || isWellKnown(*bundleId, known.chrome)) return fetchBrowserTabs(app);
    return std::nullopt;
}

std::optional<QYApplicationDocumentModelList> QYAppleScriptManager::fetchBrowserTabs(
    const platform::RunningApplicationRef& app) {
    if (!app) return std::nullopt;
    std::optional<std::string> bundleId = app->bundleIdentifier();
    if (!bundleId) return std::nullopt;
    std::optional<AppleEventDescriptor> result = runScript(tabListScript(*bundleId));
    if (!result) return std::nullopt;
    return parseTabsList(*result);
}

std::optional<QYApplicationDocumentModelList> QYAppleScriptManager::parseTabsList(const AppleEventDescriptor& result) {
    int64_t count = result.numberOfItems();
    if (count <= 0) return std::nullopt;
    QYApplicationDocumentModelList tabs;
    for (int64_t index = 1; index <= count; ++index) {
        std::optional<AppleEventDescriptor> item = result.descriptorAtIndex(index);
        if (!item) continue;
        std::optional<Value::Array> values = arrayValue(*item);
        if (!values || values->size() != 4) continue;
        const Value::Array* bounds = (*values)[0].array();
        const std::string* title = (*values)[1].string();
        const std::string* url = (*values)[2].string();
        const std::string* windowId = (*values)[3].string();
        if (!bounds || !title || !url || !windowId) continue;
        int64_t edges[4];
        if (!boundsEdges(*bounds, edges)) continue;

        std::string name = title->empty() ? platform::fs::lastPathComponent(*url) : *title;
        std::string path = *url;
        if (qytext::hasPrefix(path, "file://")) {
            std::string stripped = qytext::removingOccurrences(path, "file://");
            path = qytext::removingPercentEncoding(stripped).value_or(stripped);
        }
        auto tab = std::make_shared<QYApplicationDocumentModel>(name, path, true, 0);
        tab->setWindowId(integerText(*windowId));
        const double left = double(edges[0]), top = double(edges[1]);
        tab->setFrame(platform::Point{left, top},
                      platform::Size{double(edges[2]) - left, double(edges[3]) - top});
        tabs.push_back(std::move(tab));
    }
    if (tabs.empty()) return std::nullopt;
    return tabs;
}

// ---- Browser tab restore

std::optional<QYAppleScriptManager::Frame> QYAppleScriptManager::restoreFrame(const QYSimpleWindowModel& document) {
    std::optional<platform::Point> position = document.position();
    std::optional<platform::Size> size = document.size();
    if (!position || !size) return std::nullopt;
    Frame frame{position->x, position->y, size->width, size->height};
    // No "inf" or "nan" ever goes into a script.
    if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.width) ||
        !std::isfinite(frame.height) || !std::isfinite(frame.x + frame.width) ||
        !std::isfinite(frame.y + frame.height)) {
        return std::nullopt;
    }
    return frame;
}

std::string QYAppleScriptManager::frameKey(const Frame& frame) {
    return numberText(frame.x) + "," + numberText(frame.y) + "," + numberText(frame.width) + "," +
           numberText(frame.height);
}

void QYAppleScriptManager::restoreBrowserTabs(const QYApplicationModelRef& application,
                                              const QYApplicationDocumentModelList& documents) {
    if (!application) return;
    std::optional<std::string> bundleId = application->bundleId();
    if (!bundleId) return;
    FrameGroups groups;
    for (const QYApplicationDocumentModelRef& document : documents) {
        if (!document) continue;
        std::optional<Frame> frame = restoreFrame(*document);
        if (!frame) continue;
        // The window a tab was read from, where it is known: two windows
        // with one frame (both maximised) stay two.
        std::string key = frameKey(*frame);
        if (std::optional<int64_t> window = document->windowId()) key += " window " + std::to_string(*window);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
        if (it == groups.end()) {
            groups.emplace_back(key, QYApplicationDocumentModelList{document});
        } else {
            it->second.push_back(document);
        }
    }
    tabRestoreQueue().addOperation(
        [groups = std::move(groups), bundleId = *bundleId] { reopenTabGroups(groups, bundleId); });
}

platform::OperationQueue& QYAppleScriptManager::tabRestoreQueue() {
    static platform::OperationQueue* queue = [] {
        // Never destroyed: a work item may still wait for a browser at exit.
        auto* q = new platform::OperationQueue("tab restore");
        q->setMaxConcurrentOperationCount(1);
        return q;
    }();
    return *queue;
}

std::string QYAppleScriptManager::tabURL(const std::string& documentPath) {
    // A local page's tab keeps the path of its file; the browser's tabs show
    // it as a file URL, which is what a tab already open is compared with.
    if (!documentPath.empty() && documentPath[0] == '/') return platform::fs::fileURL(documentPath);
    return documentPath;
}

void QYAppleScriptManager::reopenTabGroups(const FrameGroups& groups, const std::string& bundleIdentifier) {
    std::vector<std::string> usedWindowIds;
    for (const auto& [key, documents] : groups) {
        if (documents.empty()) continue;
        std::optional<Frame> frame = restoreFrame(*documents.front());
        if (!frame) continue;
        std::vector<std::string> urls;
        for (const QYApplicationDocumentModelRef& document : documents) {
            if (std::optional<std::string> path = document->documentPath()) urls.push_back(tabURL(*path));
        }
        std::optional<std::string> windowId =
            resultText(runScript(findWindowScript(bundleIdentifier, urls, usedWindowIds)));
        // The id goes into the next script as it is: only an integer text.
        if (!windowId || !integerText(*windowId)) continue;
        if (*windowId != "0") usedWindowIds.push_back(*windowId);

        std::optional<std::string> opened =
            resultText(runScript(openTabsScript(bundleIdentifier, urls, *windowId, *frame)));
        if (!opened || !integerText(*opened) || *opened == "0") continue;
        if (std::find(usedWindowIds.begin(), usedWindowIds.end(), *opened) == usedWindowIds.end()) {
            usedWindowIds.push_back(*opened);
        }
    }
}

std::string QYAppleScriptManager::findWindowScript(const std::string& bundleIdentifier,
                                                   const std::vector<std::string>& urls,
                                                   const std::vector<std::string>& usedWindowIds) {
    return ScriptText()
        .line("tell application id " + quoted(bundleIdentifier))
        .line("set urlsList to " + stringList(urls))
        .line("set exceptWindowIds to " + stringList(usedWindowIds))
        .line("set theTabIndex to -1")
        .line("set windowId to 0")
        .line("set found to false")
        .line("repeat with theWindow in every window")
        .line("set windowException to false")
        .line("repeat with theWindowIdException in exceptWindowIds")
        .line("set currentWindowId to id of theWindow")
        .line("if theWindowIdException as string = currentWindowId as string then")
        .line("set windowException to true")
        .line("exit repeat")
        .line("end if")
        .line("end repeat")
        .line("if not windowException then")
        .line("set theTabIndex to 0")
        .line("repeat with theTab in every tab of theWindow")
        .line("set theTabIndex to theTabIndex + 1")
        .line("repeat with theUrlIndex from 1 to count of urlsList")
        .line("set tabURL to theTab's URL")
        .line("set theUrl to item theUrlIndex of urlsList")
        .line("if theTab's URL = theUrl then")
        .line("set found to true")
        .line("exit repeat")
        .line("end if")
        .line("end repeat")
        .line("end repeat")
        .line("if found then")
        .line("set windowId to id of theWindow")
        .line("exit repeat")
        .line("end if")
        .line("end if")
        .line("end repeat")
        .line("return windowId")
        .last("end tell")
        .str();
}

std::string QYAppleScriptManager::openTabsScript(const std::string& bundleIdentifier,
                                                 const std::vector<std::string>& urls, const std::string& windowId,
                                                 const Frame& frame) {
    const bool safari = isWellKnown(bundleIdentifier, platform::workspace::wellKnown().safari);
    const std::string bounds = "{" + numberText(frame.x) + "," + numberText(frame.y) + "," +
                               numberText(frame.x + frame.width) + "," + numberText(frame.y + frame.height) + "}";
    ScriptText s;
    s.line("tell application id " + quoted(bundleIdentifier))
        .line("activate")
        .line("set windowId to " + windowId)
        .line("set windowBounds to " + bounds)
        .line("set urlsList to " + stringList(urls))
        .line("if (count every window) = 0 or windowId = 0 then")
        .line("set firstUrl to first item of urlsList");
    if (safari) {
        s.line("set newDocument to (make new document with properties {URL:firstUrl})")
            .line("set newWindow to null")
            .line("repeat with theWindow in every window")
            .line("if theWindow's document is newDocument then")
            .line("set newWindow to theWindow")
            .line("exit repeat")
            .line("end if")
            .line("end repeat");
    } else {
        s.line("set newWindow to (make new window)")
            .line("set firstTab to tab 1 of newWindow")
            .line("set URL of firstTab to firstUrl");
    }
    s.line("set numUrls to number of urlsList")
        .line("repeat with x from 2 to numUrls")
        .line("set currentURL to item x of urlsList")
        .line("tell newWindow to make new tab with properties {URL:currentURL}")
        .line("end repeat")
        .line("set bounds of newWindow to windowBounds")
        .line("set windowId to id of newWindow")
        .line("return windowId")
        .line("end if")
        .line("set found to false")
        .line("set theTabIndex to -1")
        .line("set windowsList to every window")
        .line("repeat with theWindow in windowsList")
        .line("set index of theWindow to 1")
        .line("if (id of theWindow) as string = windowId as string then")
        .line("repeat with theUrl in urlsList")
        .line("set theTabIndex to 0")
        .line("set found to false")
        .line("repeat with theTab in every tab of theWindow")
        .line("set theTabIndex to theTabIndex + 1")
        .line("set tabsUrl to theTab's URL")
        .line("if tabsUrl as string = theUrl as string then")
        .line("set found to true")
        .line("exit repeat")
        .line("end if")
        .line("end repeat")
        .line("if found then");
    if (safari) {
        s.line("set tabsIndex to 0")
            .line("repeat with theTab in every tab of theWindow")
            .line("set tabsIndex to tabsIndex + 1")
            .line("if tabsIndex = theTabIndex then")
            .line("set theWindow's current tab to theTab")
            .line("exit repeat")
            .line("end if")
            .line("end repeat");
    } else {
        s.line("set theWindow's active tab index to theTabIndex");
    }
    s.line("set index of theWindow to 1").line("else").line("set index of theWindow to 1");
    if (safari) {
        s.line("tell theWindow to set current tab to (make new tab with properties {URL:theUrl})");
    } else {
        s.line("tell theWindow to make new tab with properties {URL:theUrl}");
    }
    s.line("end if")
        .line("end repeat")
        .line("set bounds of theWindow to windowBounds")
        .line("set winId to id of theWindow")
        .line("set index of theWindow to 1")
        .line("return winId")
        .line("end if")
        .line("end repeat")
        .line("end tell");
    return s.str();
}

std::string QYAppleScriptManager::openInChromeScript(const std::string& pathOrURL) {
    std::string url = qytext::hasPrefix(pathOrURL, "file://") ? pathOrURL : "file://" + pathOrURL;
    std::string chrome = qytext::lowercase(platform::workspace::wellKnown().chrome);
    return ScriptText()
        .line("tell application id " + quoted(chrome))
        .line("activate")
        .line("set theUrl to " + quoted(url))
        .line("if (count every window) = 0 then")
        .line("set newWindow to (make new window)")
        .line("set firstTab to tab 1 of newWindow")
        .line("set URL of firstTab to theUrl")
        .line("end if")
        .line("set theWindow to first window")
        .line("tell theWindow to make new tab with properties {URL:theUrl}")
        .line("end tell")
        .str();
}

void QYAppleScriptManager::openInChrome(const std::string& pathOrURL) { runScript(openInChromeScript(pathOrURL)); }

// ---- Document and window scripts

std::string QYAppleScriptManager::openDocumentScript(const std::string& bundleId, const std::string& path) {
    const bool fileManager = isWellKnown(bundleId, platform::workspace::wellKnown().fileManager);
    std::string item = "open POSIX file " + quoted(path);
    if (!fileManager) item += " using application file id " + quoted(bundleId);
    return ScriptText()
        .line("tell application \"Finder\"")
        .line("try")
        .line(item)
        .line("on error")
        .line("return false")
        .line("end try")
        .line("return true")
        .line("end tell")
        .str();
}

bool QYAppleScriptManager::openDocument(const std::string& bundleId, const std::string& path) {
    std::optional<AppleEventDescriptor> result = runScript(openDocumentScript(bundleId, path));
    return result && result->booleanValue();
}

namespace {

// One pass over the application's windows: for each window, `variable` is
// set to "" and then, when the window exists, as the lines read it; the first
// window whose value equals `wanted` is brought to the front.
void frontWindowWhere(ScriptText& s, const std::string& variable, std::initializer_list<const char*> reading,
                      const std::string& wanted) {
    s.line("repeat with i from 1 to the count of windows")
        .line("set " + variable + " to \"\"")
        .line("if exists window i then");
    for (const char* text : reading) s.line(text);
    s.line("end if")
        .line("if " + variable + " = " + wanted + " then")
        .line("activate")
        .line("set index of (window i) to 1")
        .line("return true")
        .line("end if")
        .line("end repeat");
}

}  // namespace

std::string QYAppleScriptManager::focusDocumentWindowScript(const std::string& bundleId, const std::string& title,
                                                            const std::string& path) {
    ScriptText s;
    s.line("set documentTitle to " + quoted(title))
        .line("set theUrl to " + quoted(path))
        .line("tell application id " + quoted(bundleId))
        .line("try");
    frontWindowWhere(s, "currentPath",
                     {"set currentUrl to target of window i as alias", "set currentPath to POSIX path of currentUrl"},
                     "theUrl");
    s.line("end try");
    frontWindowWhere(s, "currentPath",
                     {"try", "set currentDocument to document of window i", "set fileUrl to file of currentDocument",
                      "set filePath to fileUrl as alias", "set currentPath to POSIX path of filePath", "end try"},
                     "theUrl");
    frontWindowWhere(s, "fileName",
                     {"try", "set currentDocument to document of window i", "set fileName to name of currentDocument",
                      "end try"},
                     "documentTitle");
    frontWindowWhere(s, "windowName", {"try", "set windowName to name of window i", "end try"}, "documentTitle");
    s.raw("return false  \n").line("end tell");
    return s.str();
}

bool QYAppleScriptManager::focusDocumentWindow(const std::string& bundleId, const std::string& title,
                                               const std::string& path) {
    std::optional<AppleEventDescriptor> result = runScript(focusDocumentWindowScript(bundleId, title, path));
    return result && result->booleanValue();
}

std::string QYAppleScriptManager::windowTitleAtPositionScript(const std::string& bundleId, int64_t x, int64_t y) {
    return ScriptText()
        .line("tell application id " + quoted(bundleId))
        .line("set windowsList to {}")
        .line("set topWindows to every window whose name is not \"\"")
        .line("set numWindows to the number of topWindows")
        .line("set searchX to " + std::to_string(x))
        .line("set searchY to " + std::to_string(y))
        .line("repeat with x from 1 to numWindows")
        .line("tell window x")
        .line("try")
        .line("set winBounds to bounds")
        .line("set winX to item 1 of winBounds")
        .line("set winY to item 2 of winBounds")
        .line("set winTitle to name")
        .line("if searchX = winX and searchY = winY then")
        .line("return winTitle")
        .line("end if")
        .line("end try")
        .line("end tell")
        .line("end repeat")
        .line("return windowsList")
        .last("end tell")
        .str();
}

std::string QYAppleScriptManager::windowTitleAtPosition(const std::string& bundleId, int64_t x, int64_t y) {
    return resultText(runScript(windowTitleAtPositionScript(bundleId, x, y))).value_or("");
}
