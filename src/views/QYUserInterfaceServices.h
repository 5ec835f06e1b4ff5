#pragma once
// The modal parts of the user interface behind small interfaces, so that
// tests answer them without blocking: alerts, the open panel, opening URLs,
// and the program's activation policy. Each has one installed instance; the
// default one uses Qt (or, for the policy, only remembers it).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/workspace/Workspace.h"

// A modal alert with a message and a single button.
class QYAlertPresenter {
public:
    virtual ~QYAlertPresenter() = default;
    // Returns when the user has dismissed the alert.
    virtual void runModal(const std::string& message, const std::string& button) = 0;

    static QYAlertPresenter& shared();
    // nullptr puts back the default one.
    static void install(std::shared_ptr<QYAlertPresenter> presenter);
};

struct QYOpenPanelOptions {
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // Extensions or content types; none: every file.
    std::optional<std::vector<std::string>> allowedFileTypes;
};

struct QYOpenPanelResult {
    // 1 (OK) when the user chose, 0 when the panel was cancelled.
    int response = 0;
    // File URLs of the chosen items ("file:///...").
    std::vector<std::string> urls;
};

class QYOpenPanelPresenter {
public:
    virtual ~QYOpenPanelPresenter() = default;
    static constexpr int responseOK = 1;
    static constexpr int responseCancel = 0;
    virtual QYOpenPanelResult runModal(const QYOpenPanelOptions& options) = 0;

    static QYOpenPanelPresenter& shared();
    static void install(std::shared_ptr<QYOpenPanelPresenter> presenter);
};

class QYURLOpener {
public:
    virtual ~QYURLOpener() = default;
    // True when the URL was handed to the desktop.
    virtual bool openURL(const std::string& url) = 0;

    static QYURLOpener& shared();
    static void install(std::shared_ptr<QYURLOpener> opener);
};

// The program's activation policy (regular: it shows in the desktop's task
// list; accessory: it does not).
class QYActivationPolicyController {
public:
    virtual ~QYActivationPolicyController() = default;
    virtual platform::ActivationPolicy activationPolicy() const = 0;
    virtual void setActivationPolicy(platform::ActivationPolicy policy) = 0;

    static QYActivationPolicyController& shared();
    static void install(std::shared_ptr<QYActivationPolicyController> controller);
};
