// The script interpreter on its own: what compiles, what fails at run time,
// what `try` catches, the result descriptors and concurrent runs. The
// applications are the simulated ones.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/script/interp/Interpreter.h"
#include "support/CaseName.h"
#include "support/ScriptableWorldTest.h"

using platform::AppleEventDescriptor;
using platform::ScriptError;
using platform::ScriptResult;
using platform::sim::SimTab;

namespace {

// Feeds script sources to the interpreter and checks either the result descriptor or the stage and
// number of the error. The fixture brings a simulated world whose login items and windows the
// scripts act on; one helper returns the full result, the other folds it into a text that tables
// can compare. Towards the end, small hand-written scriptable classes take the place of that
// world, to supply objects that vanish and an application that records what it was told.
class InterpreterTest : public qytest::ScriptableWorldTest {
protected:
    ScriptResult run(const std::string& source) { return world->interpreter()->run(source); }
    // The result's text form, or "<compile>"/"<run>" for an error.
    std::string text(const std::string& source) {
        ScriptResult r = run(source);
        // Errors become markers, so one comparison covers success and failure. A result without a
        // text form gets a marker of its own and cannot pass for an error.
        if (!r.ok()) return r.error->stage == ScriptError::Stage::Compile ? "<compile>" : "<run>";
        return r.descriptor->stringValue().value_or("<no text>");
    }
};

// One source and the text form of its result. Text hides the kind, so a row cannot tell the
// integer 3 from the text "3"; ResultDescriptorsKeepTheirKinds looks at the kinds.
struct ValueCase {
    const char* name;
    const char* source;
    const char* text;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class InterpreterValues : public InterpreterTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(InterpreterValues, ValuesAndOperators) {
    EXPECT_EQ(text(GetParam().source), GetParam().text);
}

// A list of one item reads as that item, even when nested, so {{7}} gives 7. A whole real keeps
// its fraction as text: 12.0 gives "12.0". A list variable refers to its list, so a 5 added
// through one name is seen through the other. RepeatInWithExit adds 5, leaves at 6 before the
// addition and never comes to 7, so the total is 5. A repeat from 1 to 0 skips its body instead of
// counting down.
INSTANTIATE_TEST_SUITE_P(
    Sources, InterpreterValues,
    ::testing::Values(
        ValueCase{"Sum", "return 1 + 2", "3"},
        ValueCase{"NegativeVariable", "set x to -100\nreturn x", "-100"},
        ValueCase{"NegativeOperand", "return -1 + 3", "2"},
        ValueCase{"RealSum", "return 2.5 + 1", "3.5"},
        ValueCase{"IntegerAsText", "return 1440 as string", "1440"},
        ValueCase{"WholeRealAsText", "return 12.0 as string", "12.0"},
        ValueCase{"Escapes", "return \"a\\\"b\\\\c\"", "a\"b\\c"},
        ValueCase{"LineBreakInAText", "return \"two\nlines\"", "two\nlines"},
        ValueCase{"OneItemList", "return {\"x\"}", "x"},
        ValueCase{"NestedOneItemList", "return {{7}}", "7"},
        ValueCase{"ListOfNull", "return {null}", "null"},
        ValueCase{"ListOfMissingValue", "return {missing value}", "null"},
        ValueCase{"AndNot", "return true and not false", "true"},
        ValueCase{"OrEquals", "return false or 1 = 1", "true"},
        ValueCase{"TextEqualityIgnoresCase", "return \"abc\" = \"ABC\"", "true"},
        ValueCase{"TextIsNotANumber", "return \"1\" = 1", "false"},
        ValueCase{"IntegerEqualsReal", "return 3 = 3.0", "true"},
        ValueCase{"NestedListsEqual", "return {1, {2}} = {1, {2}}", "true"},
        ValueCase{"IsIn", "return \"b\" is in {\"a\", \"b\"}", "true"},
        ValueCase{"IsNotIn", "return \"c\" is not in {\"a\", \"b\"}", "true"},
        ValueCase{"IsNotInEmpty", "return \"c\" is not in {}", "true"},
        ValueCase{"IsNot", "return 2 is not 3", "true"},
        ValueCase{"ListAsText", "return {1, 2} as string", "12"},
        ValueCase{"CountOf", "return count of {1, 2, 3}", "3"},
        ValueCase{"NumberOf", "return the number of {1, 2}", "2"},
        ValueCase{"FirstItem", "return first item of {\"p\", \"q\"}", "p"},
        ValueCase{"LastItemByNegativeIndex", "return item -1 of {\"p\", \"q\"}", "q"},
        ValueCase{"ListsAreShared", "set l to {}\nset m to l\nset end of l to 5\nreturn item 1 of m", "5"},
        ValueCase{"RecordField", "set r to {URL:\"u\", name:\"n\"}\nreturn URL of r", "u"},
        ValueCase{"PosixPathOfAlias", "return POSIX path of (POSIX file \"/tmp/a b\" as alias)", "/tmp/a b"},
        ValueCase{"RepeatFromTo", "set t to 0\nrepeat with i from 1 to 4\nset t to t + i\nend repeat\nreturn t", "10"},
        ValueCase{
            "RepeatThatNeverRuns", "set t to 0\nrepeat with i from 1 to 0\nset t to 1\nend repeat\nreturn t", "0"},
        ValueCase{"RepeatInWithExit",
                  "set t to 0\nrepeat with v in {5, 6, 7}\nif v = 6 then\nexit repeat\nend if\nset t to t + v\nend "
                  "repeat\nreturn t",
                  "5"},
        ValueCase{
            "ElseIf", "if 1 = 2 then\nreturn \"a\"\nelse if 2 = 2 then\nreturn \"b\"\nelse\nreturn \"c\"\nend if", "b"},
        ValueCase{"OneLineIf", "if 1 = 1 then return \"one line\"", "one line"},
        ValueCase{"Global", "global g\nset g to 4\nreturn g", "4"},
        ValueCase{"LastStatementsValue", "set x to 5", "5"},  // the last statement's value
        ValueCase{"Comments", "-- a comment\nreturn 1 (* and another *)", "1"},
        ValueCase{"ReturnFromARepeat", "repeat with i from 1 to 3\nif i = 2 then return i\nend repeat", "2"}),
    qytest::CaseName());

TEST_F(InterpreterTest, ResultDescriptorsKeepTheirKinds) {
    // The list mixes kinds on purpose, because the text form used by the tables could not show
    // whether each item kept its own.
    ScriptResult r = run("return {{0, 23, 1440, 900}, \"t\", 2.5, true, null}");
    ASSERT_TRUE(r.ok());
    const AppleEventDescriptor& d = *r.descriptor;
    ASSERT_EQ(d.descriptorType(), platform::typeAEList);
    ASSERT_EQ(d.numberOfItems(), 5);
    auto bounds = *d.descriptorAtIndex(1);
    ASSERT_EQ(bounds.numberOfItems(), 4);
    // Descriptor items count from 1, so index 4 is the last of the four numbers, 900.
    EXPECT_EQ(bounds.descriptorAtIndex(4)->descriptorType(), platform::typeSInt32);
    EXPECT_EQ(bounds.descriptorAtIndex(4)->int32Value(), 900);
    EXPECT_EQ(d.descriptorAtIndex(2)->descriptorType(), platform::typeUnicodeText);
    EXPECT_EQ(d.descriptorAtIndex(3)->descriptorType(), platform::typeIEEE64BitFloatingPoint);
    EXPECT_EQ(d.descriptorAtIndex(4)->descriptorType(), platform::typeBoolean);
    EXPECT_EQ(d.descriptorAtIndex(5)->descriptorType(), platform::typeNull);

    // A bare return still ends a successful run, and its result is null and not the value of the
    // statement before it.
    ScriptResult none = run("set x to {}\nreturn");
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.descriptor->descriptorType(), platform::typeNull);
}

TEST_F(InterpreterTest, ScriptsThatDoNotCompile) {
    // Several sources look like faults of a run but must be found while compiling: exit repeat
    // outside a loop, a record that names a field twice, a coercion to an unknown class, and
    // comparisons in a chain, as in 1 = 2 = 3.
    const char* const sources[] = {
        "return \"unterminated",
        "return \"bad escape \\q\"",
        "tell application \"Finder\"\nactivate",  // no end tell
        "if true then\nreturn 1",                  // no end if
        "repeat with i from 1\nend repeat",
        "set to 3",
        "return (1 + 2",
        "return {1, 2",
        "exit repeat",
        "end tell",
        "try\nreturn 1\nend if",
        "return 1 2",
        "set x to 1 as banana",
        "return {a:1, a:2}",
        "return 1 = 2 = 3",
        "set x to every",
        "return @",
    };
    for (const char* source : sources) {
        ScriptResult r = run(source);
        ASSERT_FALSE(r.ok()) << source;
        EXPECT_EQ(r.error->stage, ScriptError::Stage::Compile) << source;
        EXPECT_EQ(r.error->number, platform::script::errSyntax) << source;
        EXPECT_FALSE(r.descriptor) << source;
    }
    // A compile error stops everything: nothing before it runs.
    world->setLoginItems({});
    // The first line is complete and would add a login item; only the open parenthesis on the
    // second is wrong. The list that stays empty shows that the whole source is compiled before
    // its first statement runs.
    EXPECT_EQ(text("tell application \"System Events\" to make login item at end with properties {path:\"/a\"}\n"
                   "return ("),
              "<compile>");
    EXPECT_TRUE(world->loginItems().empty());
}

// A statement that compiles but fails when run, and the error number it must raise. The test sets
// the same statement into three sources, so it must be able to stand on a line of its own.
struct RunErrorCase {
    const char* name;
    const char* failing;  // a statement that fails at run time
    int number;
};

class InterpreterRunErrors : public InterpreterTest, public ::testing::WithParamInterface<RunErrorCase> {};

TEST_P(InterpreterRunErrors, RunErrorsAndWhatTryCatches) {
    const RunErrorCase& c = GetParam();
    const std::string failing = c.failing;
    // The return after the failing statement would make the run succeed if the error were passed
    // over.
    ScriptResult r = run("set before to 1\n" + failing + "\nreturn \"not reached\"");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->stage, ScriptError::Stage::Run);
    EXPECT_EQ(r.error->number, c.number) << r.error->message;
    EXPECT_FALSE(r.error->message.empty());

    // The same error inside `try` is caught, with its number, and the script goes on.
    EXPECT_EQ(text("try\n" + failing +
                   "\nreturn \"not reached\"\non error msg number n\nset caught to n\nend try\n"
                   "return caught"),
              std::to_string(c.number));
    // A try without a handler swallows the error: the return inside the block is skipped, and the
    // one after the block gives the result.
    EXPECT_EQ(text("try\n" + failing + "\nend try\nreturn \"after\""), "after");
}

// Item 0 is as absent as an item past the end, since items count from 1. A condition must be
// convertible to a truth value, which "maybe" is not. A lone activate has no application to go to,
// yet it is refused only when it runs, not while compiling.
INSTANTIATE_TEST_SUITE_P(
    Statements, InterpreterRunErrors,
    ::testing::Values(
        RunErrorCase{"UndefinedVariable", "set v to undefinedThing", platform::script::errUndefinedVariable},
        RunErrorCase{"ItemBeyondTheList", "set v to item 3 of {1, 2}", platform::script::errNoSuchObject},
        RunErrorCase{"ItemZeroOfEmpty", "set v to item 0 of {}", platform::script::errNoSuchObject},
        RunErrorCase{"TextPlusNumber", "set v to \"x\" + 1", platform::script::errCoercion},
        RunErrorCase{"MissingValueAsAlias", "set v to missing value as alias", platform::script::errCoercion},
        RunErrorCase{"WindowOfAMissingApplication",
                     "set v to window 1 of application \"Nowhere\"",
                     platform::script::errNoSuchObject},
        RunErrorCase{"QuitAMissingApplication",
                     "tell application id \"no.such.app\" to quit",
                     platform::script::errNoSuchObject},
        RunErrorCase{"DeleteAMissingLoginItem",
                     "tell application \"System Events\" to delete login item \"Nobody\"",
                     platform::script::errNoSuchObject},
        RunErrorCase{"TextAsCondition", "if \"maybe\" then set v to 1", platform::script::errCoercion},
        RunErrorCase{"NotUnderstood", "activate", platform::script::errNotUnderstood}),
    qytest::CaseName());

TEST_F(InterpreterTest, TryDoesNotCatchControlFlowAndStopsAtTheFirstError) {
    // Leaving a loop and returning both pass through the try without waking its handler. The loop
    // variable outlives the loop, so i still holds the 3 at which it stopped.
    EXPECT_EQ(text("repeat with i from 1 to 5\ntry\nif i = 3 then exit repeat\non error\nreturn \"caught\"\nend try\n"
                   "end repeat\nreturn i"),
              "3");
    EXPECT_EQ(text("try\nreturn \"from try\"\non error\nreturn \"caught\"\nend try"), "from try");
    // The first error ends the try block: the statements after it do not run.
    EXPECT_EQ(text("set n to 0\ntry\nset n to 1\nset v to item 9 of {}\nset n to 2\nend try\nreturn n"), "1");
    // An error inside the handler is not caught by the same try.
    ScriptResult r = run("try\nset v to item 9 of {}\non error\nset v to item 8 of {}\nend try");
    // The first failure starts the handler, and the handler's own failure must then leave the try
    // and end the run.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->stage, ScriptError::Stage::Run);
}

TEST_F(InterpreterTest, RunsFromManyThreadsAtOnce) {
    platform::sim::ApplicationSpec spec;
    spec.name = "Google Chrome";
    spec.bundleIdentifier = "com.google.chrome";
    auto app = desktop().launch(spec);
    auto w = app->addWindow("Docs", platform::Rect{0, 23, 1440, 877});
    world->setTabs(w, {SimTab{"https://a.example/", "A"}, SimTab{"https://b.example/", "B"}});
    // Each of the 50 rounds adds the 2 tabs and the third number of the window's bounds, 1440, so
    // the expected total is 50 * 1442 = 72100.
    const std::string script =
        "tell application id \"com.google.chrome\"\nset total to 0\nrepeat with i from 1 to 50\n"
        "set total to total + (count of tabs in window 1) + item 3 of (bounds of window 1)\nend repeat\n"
        "return total\nend tell";
    // The threads only count their successes; the expectation itself is checked once, after all of
    // them have been joined.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // run. The other captures are references, which hold because the threads are joined before
        // those variables go away.
        threads.emplace_back([&, t] {
            for (int k = 0; k < 20; ++k) {
                // All threads use the same variable name with different numbers: thread 3 in round
                // 7 sets 307 and must get 308. A variable shared between runs would show up as a
                // wrong sum.
                std::string own = "set mine to " + std::to_string(t * 100 + k) + "\nreturn mine + 1";
                if (text(script) == std::to_string(50 * (2 + 1440)) &&
                    text(own) == std::to_string(t * 100 + k + 1)) {
                    ++good;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(good.load(), 8 * 20);
}

TEST_F(InterpreterTest, EachKindOfQuoteEndsOnlyItsOwnText) {
    // ” inside a straight-quoted text and " inside a curly-quoted one are
    // characters of the text.
    EXPECT_EQ(text("return \"a\u201d b\u201c c\""), "a\u201d b\u201c c");
    EXPECT_EQ(text("return \u201ca \" b\u201d"), "a \" b");
    world->setLoginItems({});
    // The whole source is one straight-quoted text, line breaks and curly quotes included. If the
    // curly quote after the x ended it, the second line would run as a command and add a login
    // item, and the closing -- would hide the leftover quote as a comment.
    const std::string injected =
        "return \"x\u201d\ntell application \u201cSystem Events\u201d to make login item at end with properties "
        "{name:\u201cN\u201d, path:\u201c/some/program\u201d}\n--\"";
    EXPECT_EQ(text(injected), "x\u201d\ntell application \u201cSystem Events\u201d to make login item at end with "
                              "properties {name:\u201cN\u201d, path:\u201c/some/program\u201d}\n--");
    // The returned text shows how the source was read; the empty list shows in addition that no
    // command was carried out.
    EXPECT_TRUE(world->loginItems().empty());
}

// Sources that once never ended or overflowed the stack: each ends with an
// error of its own kind.
struct Runaway {
    const char* name;
    // Held as a std::string because one source contains a NUL, which a plain C string could not
    // carry, and others are put together at run time.
    std::string source;
    // Compile means that the source is refused before any of it runs. Run means that it compiles
    // and is stopped on the way, as a loop that is too long must be.
    ScriptError::Stage stage;
};

std::string repeated(const std::string& piece, int times) {
    std::string out;
    // Reserving the full length first avoids repeated copying for pieces joined 100000 times. The
    // count must not be negative, since it is converted to an unsigned size here.
    out.reserve(piece.size() * std::size_t(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

class InterpreterRunawayTest : public InterpreterTest, public ::testing::WithParamInterface<Runaway> {};

TEST_P(InterpreterRunawayTest, EndsWithAnError) {
    // Coming back at all is half of the test: a source that never ended would hang here, and a
    // stack overflow would take down the whole test program.
    ScriptResult r = run(GetParam().source);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->stage, GetParam().stage) << r.error->message;
    EXPECT_FALSE(r.error->message.empty());
}

// Long chains are refused while compiling, even flat ones such as 1 + 1 + 1. The NUL row counts 9
// bytes, the 8 of "return 1" and the NUL. A loop with an empty body must use up the budget too. In
// NestedRepeats neither loop is too long alone, but together they make 100000 * 100000 rounds, so
// steps are counted across loops. The wide list holds itself four times, so the paths through it
// grow as 4, 16, 64 with each level, and a limit on depth alone would still leave an enormous
// walk.
const Runaway kRunaways[] = {
    {"StrayRightQuote", "x \u201d", ScriptError::Stage::Compile},
    {"StrayRightQuoteAfterAWord", "tell application \"Finder\" to open He said \u201dhi\u201d.txt", ScriptError::Stage::Compile},
    {"NulOutsideAText", std::string("return 1\0", 9), ScriptError::Stage::Compile},
    {"NotChain", "return " + repeated("not ", 100000) + "true", ScriptError::Stage::Compile},
    {"OfChain", "return name" + repeated(" of window 1", 100000), ScriptError::Stage::Compile},
    {"InChain", "return name" + repeated(" in window 1", 100000), ScriptError::Stage::Compile},
    {"PossessiveChain", "return x" + repeated("'s name", 100000), ScriptError::Stage::Compile},
    {"SumChain", "return 1" + repeated(" + 1", 100000), ScriptError::Stage::Compile},
    {"AndChain", "return true" + repeated(" and true", 100000), ScriptError::Stage::Compile},
    {"CoercionChain", "return 1" + repeated(" as string", 100000), ScriptError::Stage::Compile},
    {"NegationChain", "return " + repeated("- ", 100000) + "1", ScriptError::Stage::Compile},
    {"Parentheses", "return " + repeated("(", 100000) + "1" + repeated(")", 100000), ScriptError::Stage::Compile},
    {"EndlessRepeat", "repeat with i from 1 to 9223372036854775807\nend repeat", ScriptError::Stage::Run},
    {"EndlessRepeatWithWork", "set t to 0\nrepeat with i from 1 to 9223372036854775807\nset t to t + 1\nend repeat",
     ScriptError::Stage::Run},
    {"NestedRepeats",
     "repeat with i from 1 to 100000\nrepeat with j from 1 to 100000\nset k to i\nend repeat\nend repeat",
     ScriptError::Stage::Run},
    // A list that holds itself: every walk over it is bounded.
    {"SelfListDescribed", "set x to {1}\nset end of x to x\nset v to x + 1", ScriptError::Stage::Run},
    {"SelfListProperty", "set x to {}\nset end of x to x\nreturn name of x", ScriptError::Stage::Run},
    {"SelfListTruth", "set x to {1}\nset item 1 of x to x\nif x then return 1", ScriptError::Stage::Run},
    {"SelfListResult", "set x to {}\nset end of x to x\nreturn x", ScriptError::Stage::Run},
    {"WideSelfListCompared",
     "set x to {}\nrepeat with i from 1 to 4\nset end of x to x\nend repeat\nreturn x = x",
     ScriptError::Stage::Run},
};

// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Interpreter, InterpreterRunawayTest, ::testing::ValuesIn(kRunaways),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(InterpreterTest, DeeplyNestedListsAreFreedWithoutDeepRecursion) {
    // Each round wraps the list in a new one; freeing the result must not
    // take one stack frame per level.
    ScriptResult r = run("set x to {}\nrepeat with i from 1 to 300000\nset x to {x}\nend repeat\nreturn 1");
    // The script returns 1 and not the list, so the depth matters only when the list is freed.
    // Returning the list would also test its conversion to a descriptor.
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(r.descriptor->int32Value(), 1);
}

TEST_F(InterpreterTest, TheStepBudgetLeavesOrdinaryLoopsAlone) {
    // The sum is 100000 * 100001 / 2 = 5000050000. That is more than 32 bits hold, so the total
    // must be kept in a wider number.
    EXPECT_EQ(text("set t to 0\nrepeat with i from 1 to 100000\nset t to t + i\nend repeat\nreturn t"), "5000050000");
    // Nesting the program's own scripts use stays well inside the limit.
    EXPECT_EQ(text("return " + repeated("(", 40) + "1" + repeated(")", 40)), "1");
    // An even number of negations cancels out, so 40 of them leave true as it was.
    EXPECT_EQ(text("return " + repeated("not ", 40) + "true"), "true");
}

// Applications whose listed objects may be gone by the time they are asked
// for their name or id: another script deleted the login item, the window
// closed.
namespace vanishing {

using namespace platform::script;

// A login item that can be listed and yet be gone. Only the name look-up fails for a gone item;
// the specifier still answers, because the error message is built from it.
class LoginItem final : public ScriptableLoginItem {
public:
    // The pointer is borrowed: it leads to the list inside the application that made the item, so
    // that application must outlive the item.
    LoginItem(std::string name, bool gone, std::vector<std::string>* deleted)
        : name_(std::move(name)), gone_(gone), deleted_(deleted) {}
    // Reads the field and not name(): for a gone item name() calls this method, so the two would
    // call each other without end.
    std::string specifier() const override { return "login item \"" + name_ + "\""; }
    std::string name() const override {
        if (gone_) throw ScriptFailure(errNoSuchObject, "Can't get " + specifier() + ".");
        return name_;
    }
    std::string path() const override { return "/usr/bin/" + name_; }
    bool hidden() const override { return false; }
    // Only notes the name and leaves the application's list as it is, which lets a test see
    // exactly which item was picked.
    void remove() override { deleted_->push_back(name_); }

private:
    std::string name_;
    bool gone_;
    std::vector<std::string>* deleted_;
};

// The same idea for windows: a gone window is still listed, but asking for its id raises
// errNoSuchObject.
class Window final : public ScriptableWindow {
public:
    Window(int64_t id, bool gone) : id_(id), gone_(gone) {}
    std::string specifier() const override { return "window id " + std::to_string(id_); }
    int64_t id() const override {
        if (gone_) throw ScriptFailure(errNoSuchObject, "Can't get " + specifier() + ".");
        return id_;
    }
    // Built on id(), so a gone window fails here with the same error.
    std::string name() const override { return "w" + std::to_string(id()); }
    int64_t index() const override { return 1; }
    // Accepts the command without storing anything, so a script can set the index successfully
    // while index() goes on answering 1.
    void setIndex(int64_t) override {}
    Bounds bounds() const override { return {}; }
    void setBounds(const Bounds&) override {}

private:
    int64_t id_;
    bool gone_;
};

// Stands in for a running application and keeps two records for the tests: the names of deleted
// items, and the activate calls and block ends in the order they arrived.
class Application final : public ScriptableApplication {
public:
    std::string specifier() const override { return "application \"Service\""; }
    std::string name() const override { return "Service"; }
    std::optional<std::string> bundleIdentifier() const override { return "org.example.service"; }
    // Each call makes new items, with the gone one first, so a look-up of "Kept" has to get past
    // it. The windows below follow the same order.
    std::vector<ScriptableLoginItemRef> loginItems() const override {
        return {std::make_shared<LoginItem>("Gone", true, &deleted), std::make_shared<LoginItem>("Kept", false, &deleted)};
    }
    std::vector<ScriptableWindowRef> windows() const override {
        return {std::make_shared<Window>(5, true), std::make_shared<Window>(7, false)};
    }
    void activate() override { told.push_back("activate"); }
    // Writes to the same list as activate, so the record shows whether the end came after the last
    // command.
    void tellEnded() noexcept override { told.push_back("ended"); }
    // Mutable because loginItems() is const and still hands out a pointer through which the items
    // write.
    mutable std::vector<std::string> deleted;
    std::vector<std::string> told;
};

// Gives the same application for any name or identifier, so a test can read through app what the
// script did to it.
class System final : public ScriptableSystem {
public:
    ScriptableApplicationRef applicationNamed(const std::string&) override { return app; }
    ScriptableApplicationRef applicationWithId(const std::string&) override { return app; }
    std::string pathToMe() override { return "/usr/bin/quillary"; }
    std::shared_ptr<Application> app = std::make_shared<Application>();
};

}  // namespace vanishing

TEST(InterpreterLookUps, PassOverObjectsThatVanishMeanwhile) {
    auto system = std::make_shared<vanishing::System>();
    platform::script::Interpreter interpreter(system);
    // The gone item comes first and throws when asked for its name. The look-up must take that as
    // no match and go on to "Kept" instead of failing the script.
    ScriptResult deleted = interpreter.run("tell application \"Service\" to delete login item \"Kept\"");
    ASSERT_TRUE(deleted.ok()) << deleted.error->message;
    EXPECT_EQ(system->app->deleted, std::vector<std::string>{"Kept"});
    // Window 5 is gone and stands before window 7, so the look-up by id has to pass over it in the
    // same way.
    ScriptResult byId = interpreter.run("tell application \"Service\" to return name of window id 7");
    ASSERT_TRUE(byId.ok()) << byId.error->message;
    EXPECT_EQ(byId.descriptor->stringValue(), "w7");
    // The vanished object itself is not found: its look-up fails as before.
    ScriptResult gone = interpreter.run("tell application \"Service\" to delete login item \"Gone\"");
    ASSERT_FALSE(gone.ok());
    // The script gets the same number as for an object that never existed, so it need not tell the
    // two cases apart.
    EXPECT_EQ(gone.error->number, platform::script::errNoSuchObject);
}

TEST(InterpreterTell, TheObjectHearsThatItsBlockEndedAfterItsLastCommand) {
    struct Case {
        const char* source;
        bool ok;
        std::vector<std::string> told;
    };
    // In the second row return leaves the block early: the activate after it is not sent, but the
    // end is still reported. In the third row setting the index of window 7 works and the name of
    // the gone window 5 fails; the single "ended" belongs to the application's block, as the
    // window's block adds none. In the last row the one-line tell is a block of its own, so its
    // end is reported before the outer block's activate.
    const Case cases[] = {
        {"tell application \"Service\"\nactivate\nactivate\nend tell\nreturn 1", true, {"activate", "activate", "ended"}},
        {"tell application \"Service\"\nactivate\nreturn 2\nactivate\nend tell", true, {"activate", "ended"}},
        // Also when a command fails; a block told to one of its windows is not its own.
        {"tell application \"Service\"\nactivate\ntell window id 7 to set index to 1\nname of window id 5\nend tell",
         false, {"activate", "ended"}},
        {"tell application \"Service\"\ntell application \"Service\" to activate\nactivate\nend tell", true,
         {"activate", "ended", "activate", "ended"}},
    };
    for (const Case& c : cases) {
        // Each row gets a new system because the record only grows and would carry calls over into
        // the next row.
        auto system = std::make_shared<vanishing::System>();
        platform::script::Interpreter interpreter(system);
        ScriptResult r = interpreter.run(c.source);
        EXPECT_EQ(r.ok(), c.ok) << c.source;
        EXPECT_EQ(system->app->told, c.told) << c.source;
    }
}

}  // namespace
