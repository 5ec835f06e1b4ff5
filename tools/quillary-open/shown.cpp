// The open tool's part on the X11 desktop: a document its application
// already shows is brought forward instead of being opened again, and a
// folder for the file manager goes through FileManager1.

#include <string>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Documents.h"

extern "C" int quillary_show_opened(const char* bundle_id, const char* path) {
    std::string error;
    platform::x11::Connection* c = platform::x11::Connection::open(&error);
    return platform::x11::documents::showOpened(c, path, std::string(bundle_id), false) ? 1 : 0;
}
