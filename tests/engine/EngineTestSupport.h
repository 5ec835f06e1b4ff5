#pragma once
// Shared pieces of the engine's tests: a stand-in for the document-open tool
// that opens documents on the simulated desktop, a script host that records
// every script and answers by rule, and a fixture that installs both.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/QYApplicationsManager.h"
#include "model/QYApplicationModel.h"
#include "model/QYGroupElementModel.h"
#include "model/QYGroupModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UsageEvents.h"
#include "platform/script/Script.h"
#include "support/SimTest.h"

namespace qytest {

// Stands in for the open tool: "-b ID PATH" opens PATH with ID on the
// simulated desktop and prints nothing, or prints a failure line.
class SimOpenToolRunner : public QYCommandRunner {
public:
    struct Call {
        std::string launchPath;
        std::vector<std::string> arguments;
        double time = 0;
    };
    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // Raw bytes printed by every call instead of opening anything.
    void setOutput(std::optional<std::string> bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        output_ = std::move(bytes);
    }

protected:
    std::optional<std::string> runProgram(const std::string& launchPath, const std::vector<std::string>& arguments,
                                          std::string*) override {
        std::optional<std::string> fixed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back({launchPath, arguments, platform::Clock::now()});
            fixed = output_;
        }
        if (fixed) return fixed;
        if (arguments.size() != 3 || arguments[0] != "-b") return std::string("usage\n");
        if (platform::sim::SimDesktop::shared().openDocument(arguments[2], arguments[1])) return std::string();
        return "Unable to open " + arguments[2] + "\n";
    }

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::optional<std::string> output_;
};

// Records every script; answers with the rule's Boolean, or fails the script
// when the rule gives none.
class ScriptRecorder {
public:
    using Rule = std::function<std::optional<bool>(const std::string& source)>;
    void setRule(Rule rule) {
        std::lock_guard<std::mutex> lock(mutex_);
        rule_ = std::move(rule);
    }
    std::vector<std::string> scripts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return scripts_;
    }
    platform::ScriptResult answer(const std::string& source) {
        Rule rule;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            scripts_.push_back(source);
            rule = rule_;
        }
        std::optional<bool> b = rule ? rule(source) : std::nullopt;
        platform::ScriptResult result;
        if (b)
            result.descriptor = platform::AppleEventDescriptor::descriptorWithBoolean(*b);
        else
            result.error = platform::ScriptError{platform::ScriptError::Stage::Run, -1728, "refused"};
        return result;
    }

private:
    mutable std::mutex mutex_;
    Rule rule_;
    std::vector<std::string> scripts_;
};

class EngineTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        runner = std::make_shared<SimOpenToolRunner>();
        manager().setCommandRunner(runner);
        manager().startSwitch();  // each test is a switch of its own
        usage = std::make_shared<platform::usage::RecordingUsageEventReporter>();
        platform::usage::installReporter(usage);
        scripts = std::make_shared<ScriptRecorder>();
        desktop().setScriptHost([s = scripts](const std::string& source) { return s->answer(source); });
    }
    void TearDown() override {
        EXPECT_TRUE(drain()) << "the switch queue did not empty";
        manager().setCommandRunner(nullptr);
        platform::usage::installReporter(nullptr);
    }

    static QYApplicationsManager& manager() { return QYApplicationsManager::shared(); }

    // Turns the main run loop (virtual time) until the switch queue is empty.
    static bool drain(double limit = 1000) {
        return platform::RunLoop::main().runUntil(
            [] { return QYApplicationsManager::shared().operationQueue().operationCount() == 0; }, limit);
    }

    static platform::sim::ApplicationSpec spec(const std::string& name, const std::string& bundleId) {
        platform::sim::ApplicationSpec s;
        s.name = name;
        s.bundleIdentifier = bundleId;
        s.executablePath = "/usr/bin/" + name;
        return s;
    }

    static platform::sim::WindowSpec window(const std::string& title, platform::Rect frame, bool minimized = false) {
        platform::sim::WindowSpec w;
        w.title = title;
        w.frame = frame;
        w.minimized = minimized;
        return w;
    }

    // A record of an application that is not running (yet).
    static QYApplicationModelRef record(const platform::sim::ApplicationSpec& s) {
        return std::make_shared<QYApplicationModel>(s.name, "file://" + *s.executablePath, nullptr, std::nullopt,
                                                    nullptr, s.bundleIdentifier);
    }
    // A record of a running application.
    static QYApplicationModelRef record(const platform::sim::SimApplicationRef& app) {
        auto r = record(app->spec());
        r->refresh(app);
        return r;
    }

    static QYGroupElementModelRef element(const QYApplicationModelRef& app,
                                          std::optional<platform::Rect> frame = std::nullopt,
                                          QYApplicationDocumentModelList documents = {}) {
        auto e = std::make_shared<QYGroupElementModel>();
        e->setApplication(app);
        if (frame) {
            e->setRealPosition(frame->origin);
            e->setRealSize(frame->size);
        }
        e->setDocuments(std::move(documents));
        return e;
    }

    static QYApplicationDocumentModelRef document(const std::string& path,
                                                  std::optional<platform::Rect> frame = std::nullopt) {
        auto d = QYApplicationDocumentModel::withPath(path);
        if (frame) {
            d->setRealPosition(frame->origin);
            d->setRealSize(frame->size);
        }
        return d;
    }

    // Journal entries of one call for one target (window title), in order.
    std::vector<platform::sim::JournalEntry> entries(const std::string& call, const std::string& target = {}) {
        std::vector<platform::sim::JournalEntry> out;
        for (const auto& e : desktop().journal(call))
            if (target.empty() || e.target == target) out.push_back(e);
        return out;
    }
    // The attribute writes of a window, as "AXPosition={x, y}" texts.
    std::vector<std::string> writes(const std::string& target) {
        std::vector<std::string> out;
        for (const auto& e : entries("setAttributeValue", target)) out.push_back(e.detail + "=" + e.value);
        return out;
    }

    // Whether a record's window is that simulated window.
    static bool shows(const UIElementRef& window, const platform::sim::SimWindowRef& sim) {
        return window && sim && platform::elementsEqual(window->element(), sim->element());
    }
    // Position of the first journal entry of a call for a target; -1: none.
    std::ptrdiff_t firstIndex(const std::string& call, const std::string& target) {
        auto j = desktop().journal();
        for (std::size_t i = 0; i < j.size(); ++i)
            if (j[i].call == call && j[i].target == target) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    std::ptrdiff_t lastIndex(const std::string& call, const std::string& target) {
        auto j = desktop().journal();
        for (std::size_t i = j.size(); i-- > 0;)
            if (j[i].call == call && j[i].target == target) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }

    std::shared_ptr<SimOpenToolRunner> runner;
    std::shared_ptr<platform::usage::RecordingUsageEventReporter> usage;
    std::shared_ptr<ScriptRecorder> scripts;
};

}  // namespace qytest
