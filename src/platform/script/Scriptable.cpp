/*
 * Supplies the answers a scriptable object gives when its backend has not overridden a call.
 * Missing properties and elements end in cannotGet (errNoSuchObject), missing commands in
 * notUnderstood (errNotUnderstood). Both build their message from specifier(), which the concrete
 * object provides, so the script's error names the object it addressed. They are declared
 * [[noreturn]], which is why the fallbacks with a result type have no return statement.
 */
#include "platform/script/Scriptable.h"

#include "platform/script/Script.h"

namespace platform::script {

// The number matters as much as the text: `exists` in the evaluator turns errNoSuchObject into
// false and lets other numbers through.
void ScriptableObject::cannotGet(const std::string& what) const {
    throw ScriptFailure(errNoSuchObject, "Can't get " + what + " of " + specifier() + ".");
}

void ScriptableObject::notUnderstood(const std::string& command) const {
    throw ScriptFailure(errNotUnderstood, specifier() + " doesn't understand the \u201c" + command + "\u201d message.");
}

void ScriptableObject::remove() { notUnderstood("delete"); }
void ScriptableObject::close() { notUnderstood("close"); }

std::string ScriptableTab::url() const { cannotGet("URL"); }
void ScriptableTab::setURL(const std::string&) { cannotGet("URL"); }
std::string ScriptableTab::name() const { cannotGet("name"); }

std::string ScriptableDocument::name() const { cannotGet("name"); }
std::optional<std::string> ScriptableDocument::file() const { cannotGet("file"); }

ScriptableDocumentRef ScriptableWindow::document() const { cannotGet("document"); }
std::string ScriptableWindow::target() const { cannotGet("target"); }
std::vector<ScriptableTabRef> ScriptableWindow::tabs() const { cannotGet("every tab"); }
ScriptableTabRef ScriptableWindow::makeTab(const NewObjectProperties&) { notUnderstood("make"); }
int64_t ScriptableWindow::activeTabIndex() const { cannotGet("active tab index"); }
void ScriptableWindow::setActiveTabIndex(int64_t) { cannotGet("active tab index"); }
ScriptableTabRef ScriptableWindow::currentTab() const { cannotGet("current tab"); }
void ScriptableWindow::setCurrentTab(const ScriptableTabRef&) { cannotGet("current tab"); }

std::vector<ScriptableWindowRef> ScriptableApplication::windows() const { cannotGet("every window"); }
std::vector<ScriptableDocumentRef> ScriptableApplication::documents() const { cannotGet("every document"); }
std::vector<ScriptableLoginItemRef> ScriptableApplication::loginItems() const { cannotGet("every login item"); }
void ScriptableApplication::activate() { notUnderstood("activate"); }
void ScriptableApplication::quit() { notUnderstood("quit"); }
void ScriptableApplication::open(const std::vector<std::string>&, const std::optional<std::string>&) {
    notUnderstood("open");
}
void ScriptableApplication::requireAbsolutePath(const std::string& path) {
    // The empty test comes first because path[0] is read next. "-a" and "docs/x" fail on their
    // first character; "/tmp/a" followed by a NUL and "b" fails on the NUL, where a C call would
    // cut it to "/tmp/a".
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) {
        throw ScriptFailure(errFileNotFound, "Can't open \"" + scriptEscaped(path) + "\": not an absolute path.");
    }
}

ScriptableWindowRef ScriptableApplication::makeWindow(const NewObjectProperties&) { notUnderstood("make"); }
ScriptableDocumentRef ScriptableApplication::makeDocument(const NewObjectProperties&) { notUnderstood("make"); }
ScriptableLoginItemRef ScriptableApplication::makeLoginItem(const NewObjectProperties&) { notUnderstood("make"); }

}  // namespace platform::script
