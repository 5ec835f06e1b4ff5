#pragma once
// The About pane: the program's version, the update check (beta updates
// included), the feedback dialog and four links to the product's web site.
// Each link reports a content-view event before it opens its page.

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>

#include "preferences/QYPreferencesSupport.h"
#include "preferences/QYViewController.h"

// A button that draws its surroundings at half opacity while held down.
class QYPreferencesAboutButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class QYPreferencesAboutViewController : public QYViewController, public QYUpdaterDelegate {
public:
    QYPreferencesAboutViewController();
    ~QYPreferencesAboutViewController() override;

    // "Version" (localised), a space and the short version; "Version 1.0.0"
    // without one.
    static std::string versionText(const std::optional<std::string>& shortVersion);
    // The program's short version; nothing when it has none.
    static std::optional<std::string> bundleShortVersion();
    // The copyright line and the licence the program comes under (its
    // name, and its whole text that the pane shows).
    static const char* copyrightText();
    static const char* licenceName();
    static const char* licenceText();

    // Actions (sender ignored).
    void showFeedbackDialogWithSender();
    void whatsNewAction();
    void getHelpAction();
    void newsletterAction();
    void officialWebPageAction();
    void checkForUpdatesAction();

    bool updaterShouldCheckForBetaUpdates(QYUpdater* updater) override;

    QLabel* versionLabel = nullptr;
    QLabel* copyrightLabel = nullptr;
    QPlainTextEdit* licenceView = nullptr;
    std::shared_ptr<QYUpdater> updater;

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    static void openLink(const char* name, const char* contentId, const std::string& suffix);
};
