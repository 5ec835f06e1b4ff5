// The simulated scriptable applications under the interpreter: window
// properties that agree with the accessibility view, commands, the quit and
// file-manager scripts, and the login-item scripts.

#include <gtest/gtest.h>

#include "platform/ax/AX.h"
#include "platform/script/interp/Interpreter.h"
#include "support/ScriptableWorldTest.h"

using platform::Rect;
using platform::ScriptError;
using platform::ScriptResult;
using platform::sim::ApplicationSpec;
using platform::sim::SimLoginItem;
using platform::sim::SimScriptableWorld;

namespace {

// The login-item scripts as the program sends them.
const std::string kAddLoginItem =
    "set app_path to path to me\n tell application \"System Events\"\n if \"Quillary\" is not in (name of every "
    "login item) then\n make login item at end with properties {hidden:false, path:app_path}\n end if\n end tell";
// Unlike the adding script, this one does not check first whether the item exists, so it ends in a
// run error when no item has that name.
const std::string kDeleteLoginItem = "tell application \"System Events\" to delete login item \"Quillary\"";
// The loop keeps the last item with a matching name, or leaves null. The answer is wrapped in a
// list of one, and such a list takes the text of its only item, so the tests see either "null" or
// the text of the item found.
const std::string kQueryLoginItem =
    "global loginApp\n set loginApp to null \n tell application \"System Events\"\nrepeat with i from 1 to the count "
    "of login items\nset this_item to (item i of login items)\nif name of this_item is \"Quillary\" then\nset "
    "loginApp to this_item\nend if\nend repeat\nend tell\nreturn {loginApp}";

// The scripts run against the `world` member that the base fixture supplies; one test below
// replaces it.
class SimScriptableTest : public qytest::ScriptableWorldTest {
protected:
    // Through the platform's runner, as the system runs scripts.
    std::string text(const std::string& source) {
        // Folds each outcome into one string so that a test can compare it in one line:
        // "<compile>" or "<run>" for a failure by its stage, "<no text>" for a value without a
        // text form, such as a list of two, and otherwise the text itself. A command that yields
        // nothing reads as "null".
        platform::ScriptError error;
        auto d = platform::AppleScript(source).executeAndReturnError(&error);
        if (!d) return error.stage == ScriptError::Stage::Compile ? "<compile>" : "<run>";
        return d->stringValue().value_or("<no text>");
    }
};

TEST_F(SimScriptableTest, WindowPropertiesAgreeWithTheAccessibilityView) {
    auto app = launch("Editor", "com.example.editor");
    auto back = app->addWindow("Back", Rect{-1440, 30, 640, 480});
    // The window added last is in front, so Front has index 1 and Back has index 2.
    auto front = app->addWindow("Front", Rect{10, 23, 1000, 700});
    // It ends in "to " so that a single command can be appended; the scripts with several commands
    // spell out their own tell block.
    const std::string tell = "tell application id \"com.example.editor\" to ";
    // Accessibility gives an origin and a size, while a script's bounds are the edges left, top,
    // right and bottom. For Back, at -1440, 30 and sized 640 by 480, the bounds must be -1440, 30,
    // -800, 510. The negative origin shows that signs survive the conversion.
    for (const auto& w : {front, back}) {
        platform::Value pos, size;
        ASSERT_EQ(platform::ax::copyAttributeValue(w->element(), "AXPosition", &pos), platform::ax::kAXErrorSuccess);
        ASSERT_EQ(platform::ax::copyAttributeValue(w->element(), "AXSize", &size), platform::ax::kAXErrorSuccess);
        // Both values must hold a geometry before the lines below dereference them.
        ASSERT_TRUE(pos.axValue() && size.axValue());
        platform::Point p = pos.axValue()->point;
        platform::Size s = size.axValue()->size;
        const std::string ref = "window id " + std::to_string(w->id());
        // This goes to the interpreter directly because text() would reduce a list of four to "<no
        // text>", and the items are needed one by one.
        ScriptResult b = world->interpreter()->run(tell + "return bounds of " + ref);
        ASSERT_TRUE(b.ok()) << b.error->message;
        ASSERT_EQ(b.descriptor->numberOfItems(), 4);
        EXPECT_EQ(b.descriptor->descriptorAtIndex(1)->int32Value(), int32_t(p.x));
        EXPECT_EQ(b.descriptor->descriptorAtIndex(2)->int32Value(), int32_t(p.y));
        EXPECT_EQ(b.descriptor->descriptorAtIndex(3)->int32Value(), int32_t(p.x + s.width));
        EXPECT_EQ(b.descriptor->descriptorAtIndex(4)->int32Value(), int32_t(p.y + s.height));
        EXPECT_EQ(text(tell + "return name of " + ref), w->title());
    }
    EXPECT_EQ(text(tell + "return index of window \"Back\""), "2");
    EXPECT_EQ(text(tell + "return name of first window"), "Front");
    EXPECT_EQ(text(tell + "return count every window"), "2");
    // Asking whether a missing window exists is answered with false and is not a run error.
    EXPECT_EQ(text(tell + "return exists window 3"), "false");

    // Writes go to the simulated window.
    EXPECT_EQ(text("tell application id \"com.example.editor\"\nset bounds of window 2 to {5, 6, 105, 206}\n"
                   "set index of window \"Back\" to 1\nend tell"),
              "1");
    // The script wrote edges, so {5, 6, 105, 206} becomes a width of 100 and a height of 200. The
    // bounds were set while Back was still window 2; the second command then moved it to the
    // front, and the value of that last command, 1, is the script's result.
    EXPECT_EQ(back->frame(), (Rect{5, 6, 100, 200}));
    EXPECT_EQ(app->windows().front(), back);
    // Back is window 1 from here on. Its name can be read but not set, and the attempt fails when
    // the script runs, not when it compiles.
    EXPECT_EQ(text(tell + "set name of window 1 to \"x\""), "<run>");
    EXPECT_EQ(text(tell + "return target of window 1"), "<run>");  // not a file manager
    EXPECT_EQ(text(tell + "return every tab of window 1"), "<run>");  // not a browser
}

TEST_F(SimScriptableTest, QuitAndCloseEveryWindow) {
    ApplicationSpec spec;
    spec.name = "Editor";
    spec.bundleIdentifier = "com.example.editor";
    // Editor is installed as well as launched so that its identifier can still be resolved after
    // it has quit. The second quit below depends on that.
    desktop().installApplication(spec);
    auto editor = desktop().launch(spec);
    auto finder = launch("Finder", "com.apple.finder");
    finder->addWindow("A");
    finder->addWindow("B");
    // Closing all the windows leaves the application itself running, which the two checks after
    // this keep apart.
    EXPECT_EQ(text("tell application \"Finder\" to close every window"), "null");
    EXPECT_TRUE(finder->windows().empty());
    EXPECT_FALSE(finder->isTerminated());

    EXPECT_EQ(text("tell application id \"com.example.editor\"\nquit\nend tell"), "null");
    EXPECT_TRUE(editor->isTerminated());
    EXPECT_EQ(desktop().journal("terminate").size(), 1u);
    // Quitting an installed application that does not run does not start it;
    // an application nobody has fails.
    EXPECT_EQ(text("tell application id \"com.example.editor\"\nquit\nend tell"), "null");
    // The lookup finds running applications only, so an empty answer shows that the second quit
    // did not launch Editor.
    EXPECT_FALSE(desktop().applicationWithBundleId("com.example.editor"));
    // After the C++ escapes the script reads "com.example.\"odd\\", a literal with an escaped
    // quote and an escaped backslash. The answer is a run error and not a compile error, so the
    // literal was parsed and only the application was not found.
    EXPECT_EQ(text("tell application id \"com.example.\\\"odd\\\\\"\nquit\nend tell"), "<run>");
}

TEST_F(SimScriptableTest, LoginItemScripts) {
    // None yet: the query answers null.
    EXPECT_EQ(text(kQueryLoginItem), "null");
    // With no items at all, the unguarded delete fails.
    EXPECT_EQ(text(kDeleteLoginItem), "<run>");

    // Adding makes one item for the program itself, not hidden; adding again keeps one.
    world->setPathToMe("/opt/Quillary.app");
    EXPECT_NE(text(kAddLoginItem), "<run>");
    // The second run finds the name already in the list and skips the body of the script's `if`.
    // The two runs take different branches, so only the absence of a run error is checked, not the
    // value.
    EXPECT_NE(text(kAddLoginItem), "<run>");
    // The script passes a path but no name. The item must still be called Quillary, because the
    // guard and the other two scripts find it by that name.
    EXPECT_EQ(world->loginItems(), (std::vector<SimLoginItem>{{"Quillary", "/opt/Quillary.app", false}}));
    std::string found = text(kQueryLoginItem);
    EXPECT_NE(found, "null");
    // Only the part that names the item is compared, so the reference may have more text around
    // it.
    EXPECT_NE(found.find("login item \"Quillary\""), std::string::npos) << found;

    // Deleting removes exactly that item.
    world->setLoginItems({{"Other", "/x/Other", true}, {"Quillary", "/opt/Quillary.app", false}});
    // Other stands first in the list, so a delete that ignored the name and took the first item
    // would be caught below.
    EXPECT_EQ(text(kDeleteLoginItem), "null");
    EXPECT_EQ(world->loginItems(), (std::vector<SimLoginItem>{{"Other", "/x/Other", true}}));
    EXPECT_EQ(text(kQueryLoginItem), "null");

    // By default `path to me` is the program's own file, and the item takes the program's name.
    world = SimScriptableWorld::install();
    // The new world has neither the path set above nor the earlier items, so this script has to
    // add an item again.
    EXPECT_NE(text(kAddLoginItem), "<run>");
    ASSERT_EQ(world->loginItems().size(), 1u);
    EXPECT_EQ(world->loginItems()[0].name, "Quillary");
    // The path is an optional and is dereferenced unchecked, so the current application's spec
    // must have one.
    EXPECT_EQ(world->loginItems()[0].path, *desktop().currentApplication()->spec().executablePath);
}

TEST_F(SimScriptableTest, InstalledApplicationsStartWhenAddressed) {
    ApplicationSpec spec;
    spec.name = "Editor";
    spec.bundleIdentifier = "com.example.editor";
    platform::sim::WindowSpec welcome;
    welcome.title = "Welcome";
    spec.windows = {welcome};
    // Only installed, never launched by the test: the tell statement has to start it.
    desktop().installApplication(spec);
    EXPECT_EQ(text("tell application \"Editor\" to activate"), "null");
    // Looking it up by identifier proves that it runs, since the script addressed it by name and
    // an application that is merely installed is not found here.
    auto app = desktop().applicationWithBundleId("com.example.editor");
    ASSERT_TRUE(app);
    EXPECT_FALSE(desktop().journal("activate").empty());
    EXPECT_EQ(text("tell application \"Nobody\" to activate"), "<run>");
}

}  // namespace
