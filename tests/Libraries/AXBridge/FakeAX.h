/*
 * Provides numbered elements and an accessibility backend whose replies a test sets beforehand and
 * whose records it reads afterwards. Most calls note their arguments, let code() log the call and
 * choose the answer, and fill the output either before that or only on success. The element passed
 * in is ignored throughout, so values belong to an attribute name and not to an element. The
 * fixture puts this backend into a copy of the current platform backend and keeps a shared pointer
 * for the test to steer it.
 */
#pragma once
// A scripted accessibility backend for the wrapper's own tests: every call
// answers the code set for it (success by default) and the values set here,
// and records what it was handed. The workspace and everything else stay the
// simulated desktop's.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/SimTest.h"

namespace qytest {

class FakeElement : public platform::ElementObject {
public:
    explicit FakeElement(int number) : id(number) {}
    // Compares by number, so separately created objects can be equal. An element of another class
    // makes the cast give null and counts as unequal.
    bool isEqualTo(const platform::ElementObject& other) const override {
        auto* fake = dynamic_cast<const FakeElement*>(&other);
        return fake && fake->id == id;
    }
    std::size_t hashValue() const override { return static_cast<std::size_t>(id); }
    std::string description() const override { return "<FakeElement " + std::to_string(id) + ">"; }
    // Constant because equality and hash both derive from it; a change would lose the element
    // inside a hashed container.
    const int id;
};

inline platform::ElementRef fakeElement(int id) { return std::make_shared<FakeElement>(id); }

class FakeAX : public platform::ax::AXBackend {
public:
    using Code = platform::ax::AXErrorCode;
    using Value = platform::Value;

    // The code a call answers, by call name ("copyAttributeValue", ...).
    std::map<std::string, Code> codes;
    // copyAttributeValue only: a code per attribute name, before `codes`.
    std::map<std::string, Code> attributeCodes;
    // Attribute values (also the lists of the range reads and counts).
    std::map<std::string, Value> values;
    std::vector<std::string> attributeNames, actionNames, parameterizedNames;
    std::map<std::string, std::string> actionDescriptions;
    // Returned unchanged whatever names are requested, so a test can make it shorter or longer
    // than the request or place error values in it.
    Value::Array multipleReply;
    Value parameterizedValue = Value("parameterized");
    pid_t pid = 42;
    bool settable = true;
    platform::ax::AXUIElementRef elementFound = fakeElement(99);

    // What the calls were handed.
    std::vector<std::string> calls;
    // The attribute or action name of the latest call that records one; other calls leave the
    // older name standing.
    std::string lastName;
    // Either the value of a write or the parameter of a parameterized read, whichever came last.
    Value lastValue;
    // They start at -1 so that a recorded 0 can be told from a call that never happened.
    int64_t lastIndex = -1, lastMax = -1;
    std::vector<std::string> lastNames;
    // Starts as true, so a test that finds false knows the call really passed it.
    bool lastStopOnError = true;
    std::vector<float> timeouts;
    std::vector<bool> trustPrompts;

    // Logs before looking up the answer, so failing calls are recorded too. It uses find, so
    // asking about a call without an entry does not add one, and such a call succeeds.
    Code code(const char* call) {
        calls.push_back(call);
        auto it = codes.find(call);
        return it == codes.end() ? platform::ax::kAXErrorSuccess : it->second;
    }

    platform::ax::AXUIElementRef createApplication(pid_t) override { return fakeElement(1000); }
    platform::ax::AXUIElementRef createSystemWide() override { return fakeElement(0); }
    Code copyAttributeNames(const platform::ax::AXUIElementRef&, std::vector<std::string>* names) override {
        *names = attributeNames;
        // The names are already written when the code is chosen, so a failing call still hands
        // back a filled list and the caller must decide by the code.
        return code("copyAttributeNames");
    }
    Code copyAttributeValue(const platform::ax::AXUIElementRef&, const std::string& attribute, Value* value) override {
        lastName = attribute;
        // A code set for one attribute wins over the code of the whole call. This path skips
        // code(), so it logs the call itself, and it returns without touching the output.
        if (auto it = attributeCodes.find(attribute); it != attributeCodes.end()) {
            calls.push_back("copyAttributeValue");
            return it->second;
        }
        Code c = code("copyAttributeValue");
        // The lookup creates an empty Value for an unknown name, so an attribute that was never
        // set reads as a success with an empty value, not as an error.
        if (c == 0) *value = values[attribute];
        return c;
    }
    Code getAttributeValueCount(const platform::ax::AXUIElementRef&, const std::string& attribute,
                                int64_t* count) override {
        lastName = attribute;
        // The pointer is null for a value that is not a list, and the count is then 0.
        const Value::Array* list = values[attribute].array();
        *count = list ? static_cast<int64_t>(list->size()) : 0;
        return code("getAttributeValueCount");
    }
    Code copyAttributeValues(const platform::ax::AXUIElementRef&, const std::string& attribute, int64_t index,
                             int64_t maxValues, Value::Array* out) override {
        lastName = attribute;
        lastIndex = index;
        lastMax = maxValues;
        Code c = code("copyAttributeValues");
        if (c != 0) return c;
        if (const Value::Array* list = values[attribute].array()) {
            // Stops at the requested number or at the end of the list. Index 1 with a maximum of 5
            // on three entries gives the last two; a maximum of 0 gives none and still succeeds.
            for (int64_t i = index; i < index + maxValues && i < static_cast<int64_t>(list->size()); ++i) {
                out->push_back((*list)[static_cast<std::size_t>(i)]);
            }
        }
        return c;
    }
    Code copyMultipleAttributeValues(const platform::ax::AXUIElementRef&, const std::vector<std::string>& attributes,
                                     bool stopOnError, Value::Array* out) override {
        lastNames = attributes;
        lastStopOnError = stopOnError;
        *out = multipleReply;
        return code("copyMultipleAttributeValues");
    }
    Code isAttributeSettable(const platform::ax::AXUIElementRef&, const std::string& attribute,
                             bool* flag) override {
        lastName = attribute;
        Code c = code("isAttributeSettable");
        if (c == 0) *flag = settable;
        return c;
    }
    Code setAttributeValue(const platform::ax::AXUIElementRef&, const std::string& attribute,
                           const Value& value) override {
        // A write is only recorded. The stored values do not change, so a later read still gives
        // the old one.
        lastName = attribute;
        lastValue = value;
        return code("setAttributeValue");
    }
    Code copyParameterizedAttributeNames(const platform::ax::AXUIElementRef&, std::vector<std::string>* names) override {
        *names = parameterizedNames;
        return code("copyParameterizedAttributeNames");
    }
    Code copyParameterizedAttributeValue(const platform::ax::AXUIElementRef&, const std::string& attribute,
                                         const Value& parameter, Value* value) override {
        lastName = attribute;
        lastValue = parameter;
        Code c = code("copyParameterizedAttributeValue");
        if (c == 0) *value = parameterizedValue;
        return c;
    }
    Code copyActionNames(const platform::ax::AXUIElementRef&, std::vector<std::string>* names) override {
        *names = actionNames;
        return code("copyActionNames");
    }
    Code copyActionDescription(const platform::ax::AXUIElementRef&, const std::string& action,
                               std::string* description) override {
        lastName = action;
        Code c = code("copyActionDescription");
        // An action without a description gives an empty text together with success.
        if (c == 0) *description = actionDescriptions[action];
        return c;
    }
    Code performAction(const platform::ax::AXUIElementRef&, const std::string& action) override {
        lastName = action;
        return code("performAction");
    }
    Code getPid(const platform::ax::AXUIElementRef&, pid_t* out) override {
        Code c = code("getPid");
        if (c == 0) *out = pid;
        return c;
    }
    Code copyElementAtPosition(const platform::ax::AXUIElementRef&, float x, float y,
                               platform::ax::AXUIElementRef* out) override {
        // The coordinates play no part; a success always gives elementFound.
        Code c = code("copyElementAtPosition");
        if (c == 0) *out = elementFound;
        return c;
    }
    Code setMessagingTimeout(const platform::ax::AXUIElementRef&, float timeout) override {
        // Recorded before the code is chosen, so attempts that fail are listed too.
        timeouts.push_back(timeout);
        return code("setMessagingTimeout");
    }
    bool isProcessTrusted(bool prompt) override {
        trustPrompts.push_back(prompt);
        return true;
    }
    Code observerCreate(pid_t, platform::ax::AXObserverCallback, platform::ax::AXObserverInfoCallback,
                        platform::ax::AXObserverRef*) override {
        // The observer calls are not scripted: they ignore the codes map, log nothing and leave
        // their output alone.
        return platform::ax::kAXErrorFailure;
    }
    Code observerAddNotification(const platform::ax::AXObserverRef&, const platform::ax::AXUIElementRef&,
                                 const std::string&, void*) override {
        return platform::ax::kAXErrorFailure;
    }
    Code observerRemoveNotification(const platform::ax::AXObserverRef&, const platform::ax::AXUIElementRef&,
                                    const std::string&) override {
        return platform::ax::kAXErrorFailure;
    }
};

// The simulated desktop with the scripted accessibility backend in front.
class FakeAXTest : public SimTest {
protected:
    void SetUp() override {
        // Must come first, since the backend copied below has to hold the desktop parts already;
        // only its accessibility member is then replaced.
        SimTest::SetUp();
        fake = std::make_shared<FakeAX>();
        platform::Backend backend = platform::backend();
        backend.ax = fake;
        platform::installBackend(backend);
    }
    // Installs the desktop's own backend again, so the scripted one does not stay active for the
    // tests that follow.
    void TearDown() override { desktop().install(); }
    // Shared with the installed backend, so a change made through it takes effect on the next
    // call.
    std::shared_ptr<FakeAX> fake;
};

}  // namespace qytest
