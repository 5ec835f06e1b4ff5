/*
 * Runs a parsed script by walking its tree: run() executes statements, eval() turns expressions
 * into values, and object reads, writes and commands go out to the backend's objects. State
 * between statements lives in variables_, in targets_ (the stack of addressed objects, innermost
 * last) and in result_ and returned_. Failures travel as ScriptFailure, which `try` and `exists`
 * catch. Work is charged to stepsLeft_, which run() and descriptor() share, and nesting is limited
 * by kMaxDepth, so endless loops and self-containing lists end in an error. Call descriptor()
 * before the Evaluator is destroyed, since the destructor empties the lists it reaches.
 */
#include "platform/script/interp/Evaluator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace platform::script::interp {

namespace {

// Lists are shared by reference, so `set end of x to x` makes a list that contains itself; without
// a limit the recursive walks below would exhaust the stack. The outermost value has depth 0 and
// the test is depth > 64, so 65 levels pass and the 66th fails.
constexpr int kMaxDepth = 64;  // nesting of values converted or compared

[[noreturn]] void failWith(int number, const std::string& message) { throw ScriptFailure(number, message); }

// The steps left to the run on this thread (none counted outside a run).
thread_local int64_t* tStepsLeft = nullptr;

// Outside a StepScope the pointer is null and nothing is charged. When the charge exceeds what is
// left, the balance drops to 0 before the throw: a script that catches the failure with `try`
// meets it again at its next charged step and cannot go on looping.
void step(int64_t count = 1) {
    if (!tStepsLeft) return;
    if (*tStepsLeft < count) {
        *tStepsLeft = 0;
        failWith(-2700, "The script took too many steps (it may never end).");
    }
    *tStepsLeft -= count;
}

// A text walked or copied costs a step for every 16 bytes, so that a long
// text handled over and over runs out of steps as surely as a long loop.
void stepText(const std::string& text) { step(1 + int64_t(text.size() / 16)); }

// Counts the steps of one run on this thread.
class StepScope {
public:
    // Remembers the counter that was active before, so a run started while another is under way on
    // the same thread charges its own budget and the outer one resumes afterwards.
    explicit StepScope(int64_t* stepsLeft) : outer_(tStepsLeft) { tStepsLeft = stepsLeft; }
    ~StepScope() { tStepsLeft = outer_; }
    // A copy would put the outer counter back a second time, possibly after the scope it belongs
    // to has ended.
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    int64_t* outer_;
};

// Changes only the bytes A to Z, so multi-byte UTF-8 characters pass through whole. "Tab" and
// "TAB" fold to the same text, while "É" and "é" stay different.
std::string lowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return s;
}

// to_chars writes the shortest digits that read back as the same double, well within 64 bytes. A
// whole number comes out bare and gets ".0" so that it still reads as a real; 1.5, 1e+30, inf and
// nan already hold one of the searched characters.
std::string realText(double r) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, r);
    std::string s(buf, res.ptr);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";  // 1440.0, not 1440
    return s;
}

std::string quoted(const std::string& text) { return "\"" + platform::scriptEscaped(text) + "\""; }

// This cast and the four after it yield nullptr both for a value that is not an object and for an
// object of another class, so callers can test and convert in one `if`.
ScriptableApplicationRef asApplication(const Value& v) {
    return v.kind == Value::Kind::Object ? std::dynamic_pointer_cast<ScriptableApplication>(v.object) : nullptr;
}
ScriptableWindowRef asWindow(const Value& v) {
    return v.kind == Value::Kind::Object ? std::dynamic_pointer_cast<ScriptableWindow>(v.object) : nullptr;
}
ScriptableTabRef asTab(const Value& v) {
    return v.kind == Value::Kind::Object ? std::dynamic_pointer_cast<ScriptableTab>(v.object) : nullptr;
}
ScriptableDocumentRef asDocument(const Value& v) {
    return v.kind == Value::Kind::Object ? std::dynamic_pointer_cast<ScriptableDocument>(v.object) : nullptr;
}
ScriptableLoginItemRef asLoginItem(const Value& v) {
    return v.kind == Value::Kind::Object ? std::dynamic_pointer_cast<ScriptableLoginItem>(v.object) : nullptr;
}

// Keeps the backend's order, which is what makes window 1 of an application its frontmost window.
template <class T>
std::vector<Value> objects(const std::vector<std::shared_ptr<T>>& items) {
    std::vector<Value> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(Value::ofObject(item));
    return out;
}

// Writes a value in the notation of a script, with texts quoted, mainly for error messages. It can
// fail itself, on depth or on steps, and that failure then replaces the message being built.
std::string describeAt(const Value& v, int depth) {
    if (depth > kMaxDepth) failWith(errCoercion, "The value is nested too deeply.");
    step();
    switch (v.kind) {
        case Value::Kind::Nothing: return "nothing";
        case Value::Kind::Null: return "null";
        case Value::Kind::MissingValue: return "missing value";
        case Value::Kind::Boolean: return v.boolean ? "true" : "false";
        case Value::Kind::Integer: return std::to_string(v.integer);
        case Value::Kind::Real: return realText(v.real);
        case Value::Kind::Text: stepText(v.text); return quoted(v.text);
        case Value::Kind::File: stepText(v.text); return "file " + quoted(v.text);
        case Value::Kind::ApplicationFile: return "application file id " + quoted(v.text);
        case Value::Kind::Object: return v.object->specifier();
        case Value::Kind::List: {
            std::string out = "{";
            for (std::size_t i = 0; i < v.list->size(); ++i) {
                if (i) out += ", ";
                out += describeAt((*v.list)[i], depth + 1);
            }
            return out + "}";
        }
        case Value::Kind::Record: {
            std::string out = "{";
            for (std::size_t i = 0; i < v.record->size(); ++i) {
                if (i) out += ", ";
                out += (*v.record)[i].first + ":" + describeAt((*v.record)[i].second, depth + 1);
            }
            return out + "}";
        }
    }
    return "";
}

// Numbers compare by value across kinds, so 1 = 1.0 holds. Other differing kinds are unequal
// without any conversion: "1" = 1 is false, although compare() would read the text as a number.
bool equalAt(const Value& a, const Value& b, int depth) {
    if (depth > kMaxDepth) failWith(errCoercion, "The value is nested too deeply.");
    step();
    if (a.isNumber() && b.isNumber()) {
        // Two integers are compared exactly, since a double cannot tell 9007199254740992 from
        // 9007199254740993.
        if (a.kind == Value::Kind::Integer && b.kind == Value::Kind::Integer) return a.integer == b.integer;
        double x = a.kind == Value::Kind::Integer ? double(a.integer) : a.real;
        double y = b.kind == Value::Kind::Integer ? double(b.integer) : b.real;
        return x == y;
    }
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Value::Kind::Nothing:
        case Value::Kind::Null:
        case Value::Kind::MissingValue:
            return true;
        case Value::Kind::Boolean: return a.boolean == b.boolean;
        case Value::Kind::Text:  // case is ignored
            stepText(a.text);
            stepText(b.text);
            return lowerAscii(a.text) == lowerAscii(b.text);
        // Paths and bundle identifiers are compared byte for byte, unlike plain text.
        case Value::Kind::File:
        case Value::Kind::ApplicationFile:
            return a.text == b.text;
        // Different handles may stand for the same object, so the specifier text decides and not
        // the pointer.
        case Value::Kind::Object: return a.object->specifier() == b.object->specifier();
        case Value::Kind::List:
            if (a.list->size() != b.list->size()) return false;
            for (std::size_t i = 0; i < a.list->size(); ++i) {
                if (!equalAt((*a.list)[i], (*b.list)[i], depth + 1)) return false;
            }
            return true;
        case Value::Kind::Record:
            if (a.record->size() != b.record->size()) return false;
            // The order of keys does not matter: {a:1, b:2} equals {b:2, a:1}. The size test above
            // rules out extra entries in b.
            for (const auto& [key, value] : *a.record) {
                auto it = std::find_if(b.record->begin(), b.record->end(),
                                       [&key = key](const auto& entry) { return entry.first == key; });
                if (it == b.record->end() || !equalAt(value, it->second, depth + 1)) return false;
            }
            return true;
        default:
            return false;
    }
}

bool equal(const Value& a, const Value& b) { return equalAt(a, b, 0); }

// Whether an object listed a moment ago matches; false for one that has
// gone since (another script deleted it, its window closed), so that a
// look-up passes over it instead of failing.
template <class Test>
bool passingOverVanished(const Test& test) {
    try {
        return test();
    } catch (const ScriptFailure& failure) {
        // Only this number means that the object has gone. Other failures, the step limit among
        // them, must still end the look-up.
        if (failure.number() != errNoSuchObject) throw;
        return false;
    }
}

[[noreturn]] void cannotMake(const Value& v, const std::string& type) {
    failWith(errCoercion, "Can't make " + Evaluator::describe(v) + " into type " + type + ".");
}

// strtod stops at the first character it cannot use, so the end test rejects "12px" and also a
// text with a NUL inside. The finite test turns away "inf", "nan" and "1e999".
std::optional<double> numberFromText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

// A number, or a text that reads as one.
Value toNumber(const Value& v) {
    if (v.isNumber()) return v;
    if (v.kind == Value::Kind::Text) {
        // An integer is tried first so that no digits are lost: "42" gives the integer 42, while
        // "4.5" and a value beyond 64 bits such as "9223372036854775808" fall through to a real.
        int64_t i = 0;
        auto res = std::from_chars(v.text.data(), v.text.data() + v.text.size(), i);
        if (res.ec == std::errc() && res.ptr == v.text.data() + v.text.size()) return Value::ofInt(i);
        if (auto d = numberFromText(v.text)) return Value::ofReal(*d);
    }
    cannotMake(v, "number");
}

int64_t toInteger(const Value& v) {
    Value n = toNumber(v);
    if (n.kind == Value::Kind::Integer) return n.integer;
    // llround has no specified result outside the int64_t range, which ends near 9.223e18, so the
    // limit sits just below that. Inside it halves round away from zero: 2.5 becomes 3 and -2.5
    // becomes -3.
    if (!std::isfinite(n.real) || std::fabs(n.real) >= 9.2e18) cannotMake(v, "integer");
    return int64_t(std::llround(n.real));
}

double toReal(const Value& v) {
    Value n = toNumber(v);
    return n.kind == Value::Kind::Integer ? double(n.integer) : n.real;
}

// Numbers are not truth values: a condition of 1 fails with errCoercion. A list of one item stands
// for that item, so {true} and {{"TRUE"}} are both true; the depth limit ends the descent into a
// list whose single item is itself.
bool truth(const Value& v, int depth = 0) {
    if (depth > kMaxDepth) failWith(errCoercion, "The value is nested too deeply.");
    if (v.kind == Value::Kind::Boolean) return v.boolean;
    if (v.kind == Value::Kind::Text) {
        std::string t = lowerAscii(v.text);
        if (t == "true") return true;
        if (t == "false") return false;
    }
    if (v.kind == Value::Kind::List && v.list->size() == 1) return truth(v.list->front(), depth + 1);
    cannotMake(v, "boolean");
}

// A list joins its items with nothing between them, so {1, "a", 2.0} becomes "1a2.0". Records,
// objects and application files have no text form here and fail, though describe() can show them.
std::string toText(const Value& v, int depth = 0) {
    if (depth > kMaxDepth) failWith(errCoercion, "The value is nested too deeply.");
    step();
    switch (v.kind) {
        case Value::Kind::Text: stepText(v.text); return v.text;
        case Value::Kind::Integer: return std::to_string(v.integer);
        case Value::Kind::Real: return realText(v.real);
        case Value::Kind::Boolean: return v.boolean ? "true" : "false";
        case Value::Kind::MissingValue: return "missing value";
        case Value::Kind::File: return v.text;
        case Value::Kind::List: {
            std::string out;
            for (const auto& item : *v.list) out += toText(item, depth + 1);
            return out;
        }
        default:
            cannotMake(v, "string");
    }
}

Value coerce(const Value& v, const std::string& cls) {
    if (cls == "string") return Value::ofText(toText(v));
    // An alias is simply a file value; a text is refused rather than read as a path.
    if (cls == "alias") {
        if (v.kind == Value::Kind::File) return v;
        cannotMake(v, "alias");
    }
    if (cls == "integer") return Value::ofInt(toInteger(v));
    if (cls == "real") return Value::ofReal(toReal(v));
    if (cls == "number") return toNumber(v);
    if (cls == "boolean") return Value::ofBool(truth(v));
    // An existing list comes back as the same shared list, so a caller that iterates while the
    // script may change it has to copy first, as RepeatIn does. A record gives its values without
    // the keys, and any other value becomes a list of one.
    if (cls == "list") {
        if (v.kind == Value::Kind::List) return v;
        if (v.kind == Value::Kind::Record) {
            List items;
            for (const auto& entry : *v.record) items.push_back(entry.second);
            return Value::ofList(std::move(items));
        }
        return Value::ofList({v});
    }
    cannotMake(v, cls);
}

// Integers stay integers until the result leaves 64 bits; then the sum is redone in doubles, so
// 9223372036854775807 + 1 gives about 9.22e18 instead of wrapping. Texts take part as numbers: "3"
// + 4 is 7.
Value add(const Value& a, const Value& b, bool subtract) {
    Value x = toNumber(a);
    Value y = toNumber(b);
    if (x.kind == Value::Kind::Integer && y.kind == Value::Kind::Integer) {
        int64_t r = 0;
        bool overflow = subtract ? __builtin_sub_overflow(x.integer, y.integer, &r)
                                 : __builtin_add_overflow(x.integer, y.integer, &r);
        if (!overflow) return Value::ofInt(r);
    }
    double p = toReal(x);
    double q = toReal(y);
    return Value::ofReal(subtract ? p - q : p + q);
}

// Returns -1, 0 or 1. Two texts compare byte by byte after ASCII folding, so "10" comes before
// "9"; when only one side is a text it is read as a number, and "10" is greater than 9. The
// recursive calls end after one round because toNumber returns a number or throws.
int compare(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) {
        double x = toReal(a);
        double y = toReal(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.kind == Value::Kind::Text && b.kind == Value::Kind::Text) {
        stepText(a.text);
        stepText(b.text);
        int c = lowerAscii(a.text).compare(lowerAscii(b.text));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.kind == Value::Kind::Text && b.isNumber()) return compare(toNumber(a), b);
    if (a.isNumber() && b.kind == Value::Kind::Text) return compare(a, toNumber(b));
    failWith(errCoercion, "Can't compare " + Evaluator::describe(a) + " with " + Evaluator::describe(b) + ".");
}

// `container contains item`: a list holds the item (or the run of items of a
// list), a text holds the text.
bool contains(const Value& container, const Value& item) {
    if (container.kind == Value::Kind::List) {
        const List& c = *container.list;
        // A list is searched for as a run, not as a single element: {1, 2, 3} contains {2, 3},
        // found at i = 1, but {{1, 2}, 3} does not contain {1, 2}; asking for {{1, 2}} finds it.
        if (item.kind == Value::Kind::List) {
            const List& run = *item.list;
            if (run.empty()) return true;
            // Written as a sum because c.size() - run.size() would wrap around when the run is the
            // longer one.
            for (std::size_t i = 0; i + run.size() <= c.size(); ++i) {
                bool all = true;
                for (std::size_t j = 0; j < run.size() && all; ++j) all = equal(c[i + j], run[j]);
                if (all) return true;
            }
            return false;
        }
        return std::any_of(c.begin(), c.end(), [&](const Value& v) { return equal(v, item); });
    }
    if (container.kind == Value::Kind::Text) {
        std::string part = toText(item);
        stepText(container.text);
        // The product stands for comparing the part at each position: looking for 160 bytes in
        // 1600 costs 100 * (1 + 10) = 1100 steps, charged before the search starts.
        step(int64_t(container.text.size() / 16) * (1 + int64_t(part.size() / 16)));  // the search at worst
        return lowerAscii(container.text).find(lowerAscii(part)) != std::string::npos;
    }
    if (container.kind == Value::Kind::Record && item.kind == Value::Kind::Record) {
        // Each entry of the item has to be present with an equal value; further entries in the
        // container are ignored.
        for (const auto& [key, value] : *item.record) {
            auto it = std::find_if(container.record->begin(), container.record->end(),
                                   [&key = key](const auto& entry) { return entry.first == key; });
            if (it == container.record->end() || !equal(it->second, value)) return false;
        }
        return true;
    }
    failWith(errCoercion, "Can't make " + Evaluator::describe(container) + " into type list.");
}

std::string pathOf(const Value& v) {
    if (v.kind == Value::Kind::File || v.kind == Value::Kind::Text) return v.text;
    cannotMake(v, "file");
}

// Values that are not objects report "item", so asking a mixed list for its windows leaves numbers
// and texts out.
std::string className(const Value& v) {
    if (asApplication(v)) return "application";
    if (asWindow(v)) return "window";
    if (asTab(v)) return "tab";
    if (asDocument(v)) return "document";
    if (asLoginItem(v)) return "login item";
    return "item";
}

std::string nameOf(const Value& v) {
    if (auto a = asApplication(v)) return a->name();
    if (auto w = asWindow(v)) return w->name();
    if (auto t = asTab(v)) return t->name();
    if (auto d = asDocument(v)) return d->name();
    if (auto l = asLoginItem(v)) return l->name();
    failWith(errNoSuchObject, "Can't get name of " + Evaluator::describe(v) + ".");
}

// The order is left, top, right, bottom. Each entry may be anything toInteger accepts, so {0, 0,
// 640.4, "480"} gives 0, 0, 640, 480.
Bounds boundsFrom(const Value& v) {
    if (v.kind != Value::Kind::List || v.list->size() != 4) cannotMake(v, "bounding rectangle");
    const List& l = *v.list;
    return Bounds{toInteger(l[0]), toInteger(l[1]), toInteger(l[2]), toInteger(l[3])};
}

// Nothing is treated like an empty record. An unknown key fails here, before the application is
// asked to make the object, so a misspelt property does not leave a half-configured one behind. If
// a key occurs twice, the later value wins.
NewObjectProperties newProperties(const Value& v) {
    NewObjectProperties p;
    if (v.kind == Value::Kind::Nothing) return p;
    if (v.kind != Value::Kind::Record) cannotMake(v, "record");
    for (const auto& [key, value] : *v.record) {
        if (key == "url") {
            p.url = toText(value);
        } else if (key == "name") {
            p.name = toText(value);
        } else if (key == "path") {
            p.path = pathOf(value);
        } else if (key == "hidden") {
            p.hidden = truth(value);
        } else {
            failWith(errCantSet, "Can't set " + key + " of a new object to " + Evaluator::describe(value) + ".");
        }
    }
    return p;
}

}  // namespace

std::string Evaluator::describe(const Value& value) { return describeAt(value, 0); }

namespace {
// Converts a result under the same depth and step limits as the run itself. Nothing, null and
// missing value all become the null descriptor, and files and objects go out as their reference
// text rather than as live handles.
AppleEventDescriptor descriptorAt(const Value& v, int depth) {
    if (depth > kMaxDepth) failWith(errCoercion, "The result is nested too deeply.");
    step();
    switch (v.kind) {
        case Value::Kind::Nothing:
        case Value::Kind::Null:
        case Value::Kind::MissingValue:
            return AppleEventDescriptor::nullDescriptor();
        case Value::Kind::Boolean: return AppleEventDescriptor::descriptorWithBoolean(v.boolean);
        case Value::Kind::Integer:
            // The 32-bit form is used wherever the number fits; 2147483648 is the first positive
            // integer sent as 64-bit.
            if (v.integer >= std::numeric_limits<int32_t>::min() && v.integer <= std::numeric_limits<int32_t>::max()) {
                return AppleEventDescriptor::descriptorWithInt32(int32_t(v.integer));
            }
            return AppleEventDescriptor::descriptorWithInt64(v.integer);
        case Value::Kind::Real: return AppleEventDescriptor::descriptorWithDouble(v.real);
        case Value::Kind::Text: stepText(v.text); return AppleEventDescriptor::descriptorWithString(v.text);
        case Value::Kind::List: {
            AppleEventDescriptor list = AppleEventDescriptor::listDescriptor();
            for (const auto& item : *v.list) list.insertDescriptor(descriptorAt(item, depth + 1), 0);
            return list;
        }
        case Value::Kind::Record: {
            AppleEventDescriptor record = AppleEventDescriptor::recordDescriptor();
            for (const auto& [key, item] : *v.record) record.setDescriptorForKeyword(key, descriptorAt(item, depth + 1));
            return record;
        }
        case Value::Kind::File:
        case Value::Kind::ApplicationFile:
        case Value::Kind::Object:
            return AppleEventDescriptor::objectSpecifier(describeAt(v, depth));
    }
    return AppleEventDescriptor::nullDescriptor();
}
}  // namespace

// The scope opened by run() ends when run() returns, so this call needs its own. It draws on the
// same stepsLeft_, which means that a result is converted with whatever the run left over.
AppleEventDescriptor Evaluator::descriptor(const Value& value) {
    StepScope steps(&stepsLeft_);
    return descriptorAt(value, 0);
}

// A list that contains itself keeps its own reference count above zero and would never be freed.
// Emptying breaks such cycles, but it also empties lists that a caller still shares through the
// value returned by run(), so that value has to be used before the Evaluator goes.
Evaluator::~Evaluator() {
    // Every list and record reachable from what the run still holds, each
    // once, then emptied: items that refer back to their own list go too.
    std::vector<ListRef> lists;
    std::vector<RecordRef> records;
    // An explicit stack takes the place of recursion, so the depth of nesting does not matter. The
    // raw pointers stay valid because nothing is cleared until the walk has ended.
    std::vector<const Value*> pending;
    std::set<const void*> seen;
    for (const auto& [name, value] : variables_) pending.push_back(&value);
    for (const auto& target : targets_) pending.push_back(&target);
    pending.push_back(&result_);
    pending.push_back(&returned_);
    while (!pending.empty()) {
        const Value* v = pending.back();
        pending.pop_back();
        // insert() reports false for a list already visited, which stops the walk from going round
        // a cycle forever.
        if (v->list && seen.insert(v->list.get()).second) {
            lists.push_back(v->list);
            for (const auto& item : *v->list) pending.push_back(&item);
        }
        if (v->record && seen.insert(v->record.get()).second) {
            records.push_back(v->record);
            for (const auto& entry : *v->record) pending.push_back(&entry.second);
        }
    }
    // The two vectors hold a reference to each container, so clearing one cannot destroy another
    // that is still waiting its turn.
    for (const auto& list : lists) list->clear();
    for (const auto& record : records) record->clear();
}

// Pushes a target for the time of a block; pops it on every way out.
struct Evaluator::TargetScope {
    Evaluator& e;
    TargetScope(Evaluator& ev, Value target) : e(ev) { e.targets_.push_back(std::move(target)); }
    ~TargetScope() { e.targets_.pop_back(); }
};

// The value of a `return` wins; otherwise the result is that of the last expression or `set`
// executed, at whatever nesting. An `exit repeat` that reaches this level ends the script with
// result_.
Value Evaluator::run(const Program& program) {
    StepScope steps(&stepsLeft_);
    if (exec(program.body) == Flow::Return) return returned_;
    return result_;
}

// Exit and Return stop the block and are handed outwards, until a repeat consumes the Exit or
// run() sees the Return.
Evaluator::Flow Evaluator::exec(const Block& block) {
    for (const auto& stmt : block) {
        Flow f = exec(*stmt);
        if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
}

Evaluator::Flow Evaluator::exec(const Stmt& s) {
    step();
    switch (s.kind) {
        case Stmt::Kind::Expression:
            result_ = eval(*s.expr);
            return Flow::Normal;
        case Stmt::Kind::Set: {
            // The value is evaluated before the target's container, so if it fails nothing has
            // been assigned. Lists are not copied: after `set b to a`, `set end of b to 1` shows
            // in a as well.
            Value v = eval(*s.value);
            assign(*s.target, v);
            result_ = v;
            return Flow::Normal;
        }
        case Stmt::Kind::Tell: {
            Value target = eval(*s.expr);
            // Taken before the target is moved into the scope, because tellEnded() needs the
            // object after the body. The extra reference also keeps the object alive until then.
            ScriptableObjectRef told = target.kind == Value::Kind::Object ? target.object : nullptr;
            Flow f = Flow::Normal;
            try {
                // The inner braces close this scope before tellEnded() is called, on success and
                // on failure, so the block's target is already off the stack when the application
                // does its postponed work.
                TargetScope scope(*this, std::move(target));
                f = exec(s.body);
            } catch (...) {
                if (told) told->tellEnded();
                throw;
            }
            // `exit repeat` and `return` leave the body as flow values and not as exceptions, so
            // they reach this call too.
            if (told) told->tellEnded();
            return f;
        }
        case Stmt::Kind::If:
            for (std::size_t i = 0; i < s.branches.size(); ++i) {
                // Conditions are evaluated in order and only until one is true. A branch index
                // past the last condition is the else, which is taken without a test.
                if (i >= s.conditions.size() || truth(eval(*s.conditions[i]))) return exec(s.branches[i]);
            }
            return Flow::Normal;
        case Stmt::Kind::RepeatFromTo: {
            // The limits are evaluated once, before the first pass. The counter i is kept apart
            // from the script's variable, so a body that assigns to that variable does not change
            // the number of passes. From 1 to 10 by 4 runs with 1, 5 and 9.
            int64_t from = toInteger(eval(*s.from));
            int64_t to = toInteger(eval(*s.to));
            int64_t by = s.by ? toInteger(eval(*s.by)) : 1;
            // With a stride of 0 the counter would never move towards its limit.
            if (by == 0) failWith(errCoercion, "A repeat can't go by 0.");
            for (int64_t i = from; by > 0 ? i <= to : i >= to; i += by) {
                // Charged on each pass, so that a loop with an empty body runs out of steps as
                // well.
                step();
                variables_[s.variable] = Value::ofInt(i);
                Flow f = exec(s.body);
                if (f == Flow::Exit) break;
                if (f == Flow::Return) return f;
                // Signed overflow is undefined behaviour, so the loop ends when the next value
                // would not fit, for example after i = 9223372036854775807 with a stride of 1.
                if ((by > 0 && i > std::numeric_limits<int64_t>::max() - by) ||
                    (by < 0 && i < std::numeric_limits<int64_t>::min() - by)) {
                    break;
                }
            }
            return Flow::Normal;
        }
        case Stmt::Kind::RepeatIn: {
            // A value that is neither list nor record is looped over once: `repeat with x in 5`
            // runs a single pass with x = 5.
            Value list = coerce(eval(*s.expr), "list");
            step(int64_t(list.list->size()));
            // Iterating the shared list itself would leave the loop with dangling iterators once
            // the body appends to that list.
            List items = *list.list;  // the items as they were when the loop began
            for (const auto& item : items) {
                step();
                variables_[s.variable] = item;
                Flow f = exec(s.body);
                if (f == Flow::Exit) break;
                if (f == Flow::Return) return f;
            }
            return Flow::Normal;
        }
        case Stmt::Kind::ExitRepeat:
            return Flow::Exit;
        case Stmt::Kind::Try: {
            // The handler has to run with the same `tell` target as the try statement, so the
            // stack is cut back to this depth. Variables assigned by the body before it failed
            // keep their new values.
            std::size_t depth = targets_.size();
            try {
                // Exit and Return pass through as ordinary results. Only ScriptFailure is caught
                // below; other exceptions leave the script altogether.
                return exec(s.body);
            } catch (const ScriptFailure& failure) {
                while (targets_.size() > depth) targets_.pop_back();
                if (!s.errorMessageVariable.empty()) variables_[s.errorMessageVariable] = Value::ofText(failure.what());
                if (!s.errorNumberVariable.empty()) variables_[s.errorNumberVariable] = Value::ofInt(failure.number());
                // This runs outside the C++ try block, so a failure in the handler goes to the
                // next `try` further out and not back to this one.
                return exec(s.handler);
            }
        }
        case Stmt::Kind::Return:
            returned_ = s.expr ? eval(*s.expr) : Value::nothing();
            return Flow::Return;
        // Variables live in one table for the whole run, so the declaration has nothing to do.
        case Stmt::Kind::Global:
            return Flow::Normal;
    }
    return Flow::Normal;
}

void Evaluator::assign(const Expr& target, const Value& value) {
    switch (target.kind) {
        case Expr::Kind::Variable:
            variables_[target.name] = value;
            return;
        case Expr::Kind::Property:
            setProperty(containerOf(target), target.name, value);
            return;
        case Expr::Kind::EndOf: {
            Value of = containerOf(target);
            if (of.kind != Value::Kind::List) {
                failWith(errCantSet, "Can't set end of " + describe(of) + " to " + describe(value) + ".");
            }
            // Changes the shared list in place, so other variables that refer to it see the new
            // item. Appending a list to itself is allowed and creates the cycle that the
            // destructor breaks.
            of.list->push_back(value);
            return;
        }
        case Expr::Kind::Element: {
            Value of = containerOf(target);
            if (of.kind == Value::Kind::List && target.name == "item" && target.select == Expr::Select::Index) {
                int64_t n = int64_t(of.list->size());
                int64_t k = toInteger(eval(*target.operand));
                // Negative positions count from the end: with n = 3, -1 becomes 3 and -3 becomes
                // 1. Both 0 and -4 end up outside 1 to n and fail below.
                if (k < 0) k += n + 1;
                if (k >= 1 && k <= n) {
                    (*of.list)[std::size_t(k - 1)] = value;
                    return;
                }
            }
            failWith(errCantSet, "Can't set " + target.name + " of " + describe(of) + " to " + describe(value) + ".");
        }
        default:
            failWith(errCantSet, "Can't set that to " + describe(value) + ".");
    }
}

// A name without `of` belongs to the innermost target. With no target at all, a bare property is
// reported as an undefined variable and a bare element as no such object. `exists` tells the two
// apart: it rethrows the first and answers false for the second.
Value Evaluator::containerOf(const Expr& e) {
    if (e.container) return eval(*e.container);
    if (targets_.empty()) {
        if (e.kind == Expr::Kind::Property) {
            failWith(errUndefinedVariable, "The variable " + e.name + " is not defined.");
        }
        failWith(errNoSuchObject, "Can't get " + e.name + ".");
    }
    return targets_.back();
}

Value Evaluator::eval(const Expr& e) {
    step();
    switch (e.kind) {
        case Expr::Kind::Literal:
            stepText(e.literal.text);
            return e.literal;
        case Expr::Kind::Group:
            return eval(*e.operand);
        case Expr::Kind::ListLiteral: {
            List items;
            for (const auto& item : e.items) items.push_back(eval(*item));
            return Value::ofList(std::move(items));
        }
        case Expr::Kind::RecordLiteral: {
            Record items;
            // keys and items run in parallel. A repeated key is stored as a second entry, and
            // property() returns the first.
            for (std::size_t i = 0; i < e.items.size(); ++i) items.emplace_back(e.keys[i], eval(*e.items[i]));
            return Value::ofRecord(std::move(items));
        }
        case Expr::Kind::Variable: {
            auto it = variables_.find(e.name);
            if (it == variables_.end()) failWith(errUndefinedVariable, "The variable " + e.name + " is not defined.");
            return it->second;
        }
        case Expr::Kind::Property:
            return property(containerOf(e), e.name);
        case Expr::Kind::Element:
            return element(e, containerOf(e));
        case Expr::Kind::Every:
            return every(e, containerOf(e));
        case Expr::Kind::EndOf: {
            Value of = containerOf(e);
            if (of.kind == Value::Kind::List && !of.list->empty()) return of.list->back();
            failWith(errNoSuchObject, "Can't get end of " + describe(of) + ".");
        }
        case Expr::Kind::Count: {
            Value v = eval(*e.operand);
            if (v.kind == Value::Kind::List) return Value::ofInt(int64_t(v.list->size()));
            if (v.kind == Value::Kind::Record) return Value::ofInt(int64_t(v.record->size()));
            if (v.kind == Value::Kind::Text) {
                int64_t n = 0;
                stepText(v.text);
                // Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10.
                // "é" is C3 A9: C3 is counted and A9 is not, which makes 1.
                for (unsigned char c : v.text) n += (c & 0xC0) != 0x80;
                return Value::ofInt(n);
            }
            failWith(errCoercion, "Can't make " + describe(v) + " into type list.");
        }
        case Expr::Kind::Exists: {
            std::size_t depth = targets_.size();
            try {
                Value v = eval(*e.operand);
                // A property whose value is missing counts as not existing, just like an object
                // that cannot be found.
                return Value::ofBool(v.kind != Value::Kind::MissingValue && v.kind != Value::Kind::Nothing);
            } catch (const ScriptFailure& failure) {
                while (targets_.size() > depth) targets_.pop_back();
                // Only this number is an answer to the question; a failed coercion or an exhausted
                // step budget must still reach the script as an error.
                if (failure.number() != errNoSuchObject) throw;
                return Value::ofBool(false);
            }
        }
        case Expr::Kind::PosixFile: {
            Value v = eval(*e.operand);
            if (v.kind != Value::Kind::Text) cannotMake(v, "file");
            return Value::ofFile(v.text);
        }
        case Expr::Kind::PathToMe:
            return Value::ofFile(system_.pathToMe());
        case Expr::Kind::Application: {
            Value v = eval(*e.operand);
            if (v.kind != Value::Kind::Text) cannotMake(v, "application");
            auto app = e.byId ? system_.applicationWithId(v.text) : system_.applicationNamed(v.text);
            if (!app) failWith(errNoSuchObject, std::string("Can't get application ") + (e.byId ? "id " : "") + quoted(v.text) + ".");
            return Value::ofObject(app);
        }
        case Expr::Kind::ApplicationFile: {
            Value v = eval(*e.operand);
            if (v.kind != Value::Kind::Text) cannotMake(v, "application file");
            return Value::ofApplicationFile(v.text);
        }
        case Expr::Kind::Not:
            return Value::ofBool(!truth(eval(*e.operand)));
        case Expr::Kind::Negate: {
            Value v = toNumber(eval(*e.operand));
            // The smallest 64-bit integer has no positive counterpart, so it is negated as a real
            // instead of overflowing.
            if (v.kind == Value::Kind::Integer && v.integer != std::numeric_limits<int64_t>::min()) {
                return Value::ofInt(-v.integer);
            }
            return Value::ofReal(-toReal(v));
        }
        case Expr::Kind::Binary: {
            const std::string& op = e.name;
            // The right side is evaluated only when the left one does not settle the answer, so
            // `exists window 1 and name of window 1 is "A"` does not fail for lack of a window.
            // The other operators evaluate both sides, left first.
            if (op == "and") return Value::ofBool(truth(eval(*e.left)) && truth(eval(*e.right)));
            if (op == "or") return Value::ofBool(truth(eval(*e.left)) || truth(eval(*e.right)));
            Value a = eval(*e.left);
            Value b = eval(*e.right);
            if (op == "=") return Value::ofBool(equal(a, b));
            if (op == "!=") return Value::ofBool(!equal(a, b));
            // `a in b` asks whether b contains a, hence the swapped arguments.
            if (op == "in") return Value::ofBool(contains(b, a));
            if (op == "not in") return Value::ofBool(!contains(b, a));
            if (op == "+") return add(a, b, false);
            if (op == "-") return add(a, b, true);
            int c = compare(a, b);
            if (op == "<") return Value::ofBool(c < 0);
            if (op == ">") return Value::ofBool(c > 0);
            if (op == "<=") return Value::ofBool(c <= 0);
            if (op == ">=") return Value::ofBool(c >= 0);
            failWith(errCoercion, "Unknown operator " + op + ".");
        }
        case Expr::Kind::Coerce:
            return coerce(eval(*e.operand), e.name);
        case Expr::Kind::Command:
            return command(e);
    }
    return Value::nothing();
}

// On a list the property is read from each item, nested lists included, so `name of every window`
// gives a list of names. One item without the property fails the whole read.
Value Evaluator::property(const Value& of, const std::string& name, int depth) {
    if (of.kind == Value::Kind::List) {  // a property of every item
        if (depth > kMaxDepth) failWith(errCoercion, "The value is nested too deeply.");
        List out;
        for (const auto& item : *of.list) {
            step();
            out.push_back(property(item, name, depth + 1));
        }
        return Value::ofList(std::move(out));
    }
    if (of.kind == Value::Kind::Record) {
        for (const auto& [key, value] : *of.record) {
            if (key == name) return value;
        }
    } else if (of.kind == Value::Kind::File || of.kind == Value::Kind::Text) {
        if (name == "posix path") return Value::ofText(of.text);
    } else if (auto app = asApplication(of)) {
        if (name == "name") return Value::ofText(app->name());
        if (name == "id") {
            auto id = app->bundleIdentifier();
            return id ? Value::ofText(*id) : Value::missing();
        }
    } else if (auto w = asWindow(of)) {
        if (name == "id") return Value::ofInt(w->id());
        if (name == "name") return Value::ofText(w->name());
        if (name == "index") return Value::ofInt(w->index());
        if (name == "bounds") {
            Bounds b = w->bounds();
            return Value::ofList({Value::ofInt(b.left), Value::ofInt(b.top), Value::ofInt(b.right), Value::ofInt(b.bottom)});
        }
        if (name == "document") return Value::ofObject(w->document());
        if (name == "target") return Value::ofFile(w->target());
        if (name == "active tab index") return Value::ofInt(w->activeTabIndex());
        if (name == "current tab") return Value::ofObject(w->currentTab());
    } else if (auto t = asTab(of)) {
        if (name == "url") return Value::ofText(t->url());
        if (name == "name") return Value::ofText(t->name());
    } else if (auto d = asDocument(of)) {
        if (name == "name") return Value::ofText(d->name());
        if (name == "file") {
            auto file = d->file();
            return file ? Value::ofFile(*file) : Value::missing();
        }
    } else if (auto l = asLoginItem(of)) {
        if (name == "name") return Value::ofText(l->name());
        if (name == "path") return Value::ofText(l->path());
        if (name == "hidden") return Value::ofBool(l->hidden());
    }
    // Reached when no branch above knew the name, whatever the kind of value. Because of the error
    // number, `exists` answers false for such a property.
    failWith(errNoSuchObject, "Can't get " + name + " of " + describe(of) + ".");
}

// Only windows and tabs have properties that can be set; other values, records included, end in
// errCantSet. The new value is converted before the backend is called, so one of the wrong type
// leaves the object untouched.
void Evaluator::setProperty(const Value& of, const std::string& name, const Value& value) {
    if (auto w = asWindow(of)) {
        if (name == "index") return w->setIndex(toInteger(value));
        if (name == "bounds") return w->setBounds(boundsFrom(value));
        if (name == "active tab index") return w->setActiveTabIndex(toInteger(value));
        if (name == "current tab") {
            auto tab = asTab(value);
            if (!tab) cannotMake(value, "tab");
            return w->setCurrentTab(tab);
        }
    } else if (auto t = asTab(of)) {
        if (name == "url") return t->setURL(toText(value));
    }
    failWith(errCantSet, "Can't set " + name + " of " + describe(of) + " to " + describe(value) + ".");
}

// The result is a snapshot in the order of its source, and script positions are counted in it from
// 1. Objects in it can vanish before they are used.
std::vector<Value> Evaluator::elements(const Value& of, const std::string& cls) {
    if (of.kind == Value::Kind::List) {
        step(int64_t(of.list->size()));
        if (cls == "item") return *of.list;
        std::vector<Value> out;
        for (const auto& item : *of.list) {
            if (className(item) == cls) out.push_back(item);
        }
        return out;
    }
    if (auto app = asApplication(of)) {
        if (cls == "window") return objects(app->windows());
        if (cls == "document") return objects(app->documents());
        if (cls == "login item") return objects(app->loginItems());
    } else if (auto w = asWindow(of)) {
        if (cls == "tab") return objects(w->tabs());
    }
    failWith(errNoSuchObject, "Can't get every " + cls + " of " + describe(of) + ".");
}

Value Evaluator::element(const Expr& e, const Value& of) {
    std::vector<Value> all = elements(of, e.name);
    // Has a return type so that callers can write `return invalid(...)`, but it always throws.
    // That is why front() and back() below are not reached with an empty list.
    auto invalid = [&](const std::string& which) -> Value {
        failWith(errNoSuchObject, "Can't get " + e.name + " " + which + " of " + describe(of) + ".");
    };
    switch (e.select) {
        case Expr::Select::First:
            if (all.empty()) invalid("1");
            return all.front();
        case Expr::Select::Last:
            if (all.empty()) invalid("-1");
            return all.back();
        case Expr::Select::Id: {
            Value id = eval(*e.operand);
            for (const auto& item : all) {
                step();
                bool match = passingOverVanished([&] {
                    // Only windows, by number, and applications, by bundle identifier, can match;
                    // for other classes a look-up by id finds nothing.
                    if (auto w = asWindow(item); w && id.isNumber()) return equal(Value::ofInt(w->id()), id);
                    if (auto a = asApplication(item)) {
                        auto bundleId = a->bundleIdentifier();
                        return bundleId && equal(Value::ofText(*bundleId), id);
                    }
                    return false;
                });
                if (match) return item;
            }
            return invalid("id " + describe(id));
        }
        case Expr::Select::Index: {
            Value key = eval(*e.operand);
            // A text selects by name even if it looks like a number: window "2" is the window
            // named 2, not the second one. The first match in list order wins.
            if (key.kind == Value::Kind::Text) {
                const std::string wanted = lowerAscii(key.text);
                for (const auto& item : all) {
                    step();
                    if (item.kind != Value::Kind::Object) continue;
                    bool match = passingOverVanished([&] {
                        std::string name = nameOf(item);
                        stepText(name);
                        return lowerAscii(name) == wanted;
                    });
                    if (match) return item;
                }
                return invalid(describe(key));
            }
            int64_t n = int64_t(all.size());
            int64_t k = toInteger(key);
            // Same rule as in assign(): with 4 windows, window -1 becomes 4, the last one.
            if (k < 0) k += n + 1;
            if (k < 1 || k > n) return invalid(describe(key));
            return all[std::size_t(k - 1)];
        }
    }
    return Value::nothing();
}

Value Evaluator::every(const Expr& e, const Value& of) {
    std::vector<Value> all = elements(of, e.name);
    if (!e.filter) return Value::ofList(std::move(all));
    List kept;
    for (const auto& item : all) {
        // With the item as innermost target, bare properties in the filter refer to it: in `every
        // window whose name is "A"`, the name is read from each window in turn.
        TargetScope scope(*this, item);
        if (truth(eval(*e.filter))) kept.push_back(item);
    }
    return Value::ofList(std::move(kept));
}

Value Evaluator::command(const Expr& e) {
    // The object the command goes to: the innermost `tell` target.
    Value target = targets_.empty() ? Value::nothing() : targets_.back();
    auto app = asApplication(target);
    auto notUnderstood = [&]() -> Value {
        failWith(errNotUnderstood, (target.kind == Value::Kind::Nothing ? std::string("The script") : describe(target)) +
                                       " doesn't understand the \u201c" + e.name + "\u201d message.");
    };
    if (e.name == "activate" || e.name == "quit") {
        // The innermost target itself has to be the application; inside `tell window 1` these
        // commands are not understood.
        if (!app) return notUnderstood();
        if (e.name == "activate") {
            app->activate();
        } else {
            app->quit();
        }
        return Value::nothing();
    }
    if (e.name == "open") {
        if (!app) return notUnderstood();
        Value what = eval(*e.operand);
        std::vector<std::string> paths;
        if (what.kind == Value::Kind::List) {
            // All paths are converted before open() is called, so one unsuitable item means that
            // none of them is opened.
            for (const auto& item : *what.list) paths.push_back(pathOf(item));
        } else {
            paths.push_back(pathOf(what));
        }
        std::optional<std::string> using_;
        if (e.usingApp) {
            Value u = eval(*e.usingApp);
            if (u.kind == Value::Kind::ApplicationFile) {
                using_ = u.text;
            } else if (auto other = asApplication(u)) {
                // open() identifies the application by its bundle identifier, so one that has none
                // cannot be named here.
                using_ = other->bundleIdentifier();
                if (!using_) cannotMake(u, "application file");
            } else {
                cannotMake(u, "application file");
            }
        }
        app->open(paths, using_);
        return Value::nothing();
    }
    if (e.name == "delete" || e.name == "close") {
        Value what = eval(*e.operand);
        // Works on a copy and not on the script's shared list. The items are handled in order and
        // a failure stops the loop, with the earlier objects already deleted or closed.
        std::vector<Value> items = what.kind == Value::Kind::List ? *what.list : std::vector<Value>{what};
        for (const auto& item : items) {
            if (item.kind != Value::Kind::Object) {
                failWith(errNotUnderstood, describe(item) + " doesn't understand the \u201c" + e.name + "\u201d message.");
            }
            if (e.name == "delete") {
                item.object->remove();
            } else {
                item.object->close();
            }
        }
        return Value::nothing();
    }
    if (e.name == "make") {
        // The class name is read straight from the literal and not evaluated, so the tree has to
        // carry a Literal operand for `make`.
        const std::string cls = e.operand->literal.text;
        Value at = target;
        if (e.at) {
            // As a location, `end of x` means x itself; evaluating it as an expression would give
            // the last item, or fail on an empty list. A location that is not an object, such as
            // the list in `at end of tabs`, leaves the `tell` target in place.
            Value location = e.at->kind == Expr::Kind::EndOf
                                 ? (e.at->container ? eval(*e.at->container) : target)
                                 : eval(*e.at);
            if (location.kind == Value::Kind::Object) at = location;
        }
        NewObjectProperties props = e.properties ? newProperties(eval(*e.properties)) : NewObjectProperties{};
        if (auto a = asApplication(at)) {
            if (cls == "window") return Value::ofObject(a->makeWindow(props));
            if (cls == "document") return Value::ofObject(a->makeDocument(props));
            if (cls == "login item") return Value::ofObject(a->makeLoginItem(props));
        } else if (auto w = asWindow(at)) {
            if (cls == "tab") return Value::ofObject(w->makeTab(props));
        }
        if (at.kind == Value::Kind::Nothing) return notUnderstood();
        failWith(errHandlerFailed, "Can't make a new " + cls + " at " + describe(at) + ".");
    }
    return notUnderstood();
}

}  // namespace platform::script::interp
