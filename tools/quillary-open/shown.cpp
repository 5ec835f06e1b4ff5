// The open tool's part on the X11 desktop: a document its application
// already shows is brought forward instead of being opened again, and a
// folder for the file manager goes through FileManager1. A document goes
// only to an application that takes it as a document.

#include <cstring>
#include <string>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11DesktopEntries.h"
#include "platform/x11/X11Documents.h"

extern "C" int quillary_show_opened(const char* bundle_id, const char* path) {
    std::string error;
    platform::x11::Connection* c = platform::x11::Connection::open(&error);
    return platform::x11::documents::showOpened(c, path, std::string(bundle_id), false) ? 1 : 0;
}

extern "C" int quillary_refusal(const char* bundle_id, const char* path, char* reason, unsigned long size) {
    const std::string why = platform::x11::entries::refusalToOpen(std::string(bundle_id), std::string(path));
    if (why.empty()) return 0;
    if (size > 0) {
        std::strncpy(reason, why.c_str(), size - 1);
        reason[size - 1] = '\0';
    }
    return 1;
}
