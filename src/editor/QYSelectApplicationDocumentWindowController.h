#pragma once
// A controller of a small transient window that closes itself when the user
// clicks with the left mouse button into any other window of the program.

#include "views/QYLocalEventMonitor.h"
#include "views/QYWindowController.h"

class QYSelectApplicationDocumentWindowController : public QYWindowController {
public:
    QYSelectApplicationDocumentWindowController();

    QYEventMonitorToken monitor;

    void windowWillClose() override;

protected:
    void windowDidLoad() override;
};
