/*
 * Gives the rest of the backend one way to ask for extensions, read errors and notice a closed
 * connection, and keeps standard error quiet by printing each kind of problem once. Errors from
 * checked requests and from the event queue meet in noteError(), which drops those the caller
 * expected. Answers about extensions are cached per connection in globals under gMutex, so a
 * connection has to be closed through disconnect(), which clears them.
 */
#include "platform/x11/X11Xcb.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/shape.h>
#include <xcb/xcb_event.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace platform::x11 {

namespace {

struct ExtensionInfo {
    Extension which;
    xcb_extension_t* id;
    const char* name;      // the server's name of it
    const char* fallback;  // what the backend does without it
};

// The table needs one row for each extension that is asked for: infoOf() answers with the first
// row, X-Resource, for a value it does not find.
const std::array<ExtensionInfo, 5>& extensionTable() {
    static const std::array<ExtensionInfo, 5> table = {{
        {Extension::Resources, &xcb_res_id, "X-Resource", "window owners come from _NET_WM_PID alone"},
        {Extension::RandR, &xcb_randr_id, "RANDR", "the root window is the one screen"},
        {Extension::Shape, &xcb_shape_id, "SHAPE", "the switcher's box keeps its square corners"},
        {Extension::Input, &xcb_input_id, "XInputExtension", "mouse presses in other programs' windows are not seen"},
        {Extension::Test, &xcb_test_id, "XTEST", "browser tabs cannot be chosen by their keys"},
    }};
    return table;
}

const ExtensionInfo& infoOf(Extension which) {
    for (const auto& info : extensionTable())
        if (info.which == which) return info;
    return extensionTable().front();
}

// Guards the maps and sets below. It is not recursive and is released before calls to the server
// and before printing; noteError() depends on this, since describeError() locks it again.
std::mutex gMutex;
// The answers, per connection and extension (null: missing).
std::map<std::pair<xcb_connection_t*, Extension>, const xcb_query_extension_reply_t*> gExtensions;
// The extensions' major opcodes as the server gave them, for error texts.
std::map<uint8_t, Extension> gMajors;
std::set<Extension> gSaidMissing;
std::set<std::tuple<uint8_t, uint8_t, uint16_t>> gSaidErrors;  // (error code, major, minor)
std::set<xcb_connection_t*> gSaidClosed;

// Turns an error code into the matching bit of the caller's mask. Window and drawable errors both
// count as kGone, as a window can vanish between learning its id and using it. Codes without a
// case, such as XCB_VALUE, are reported whatever the mask.
bool isExpected(uint8_t code, unsigned expected) {
    switch (code) {
        case XCB_WINDOW:
        case XCB_DRAWABLE: return expected & kGone;
        case XCB_MATCH: return expected & kMatch;
        case XCB_ACCESS: return expected & kAccess;
        default: return false;
    }
}

}  // namespace

const char* extensionName(Extension which) { return infoOf(which).name; }

// Extension opcodes are assigned by the server at run time, so they are looked up in gMajors,
// which extension() fills. Without a match the numbers are shown: major 140 and minor 5 become
// "request 140.5".
std::string describeError(const xcb_generic_error_t* error) {
    std::string request;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto found = gMajors.find(error->major_code);
        if (found != gMajors.end())
            request = std::string(extensionName(found->second)) + " request " + std::to_string(error->minor_code);
    }
    if (request.empty()) {
        // Core requests have major opcodes below 128 and fixed names; higher ones belong to
        // extensions and have no label here.
        const char* label = error->major_code < 128 ? xcb_event_get_request_label(error->major_code) : nullptr;
        request = label ? label : "request " + std::to_string(error->major_code) + "." + std::to_string(error->minor_code);
    }
    const char* name = xcb_event_get_error_label(error->error_code);
    std::string text = name ? name : "error " + std::to_string(error->error_code);
    return text + " in " + request;
}

void noteError(const xcb_generic_error_t* error, unsigned expected) {
    if (!error || isExpected(error->error_code, expected)) return;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // The resource is not part of the key, so the same failure on a second window stays
        // silent, while another request or error code is still printed.
        if (!gSaidErrors.insert({error->error_code, error->major_code, error->minor_code}).second) return;
    }
    std::fprintf(stderr, "Quillary: the X server answered %s (resource 0x%x); further ones of this kind are not shown\n",
                 describeError(error).c_str(), error->resource_id);
}

// Waits for the server's answer, so it costs a round trip, and the cookie must come from a checked
// request. An expected error is not printed but is still returned, so the caller can tell that the
// request failed.
Error check(xcb_connection_t* c, xcb_void_cookie_t cookie, unsigned expected) {
    Error error(xcb_request_check(c, cookie));
    if (error) noteError(error.get(), expected);
    return error;
}

bool noteIfError(const xcb_generic_event_t* event, unsigned expected) {
    // In the event queue a response type of 0 marks an error, which is how failures of unchecked
    // requests arrive. That makes the cast below valid; a true result tells the caller that this
    // was no event.
    if (!event || event->response_type != 0) return false;
    noteError(reinterpret_cast<const xcb_generic_error_t*>(event), expected);
    return true;
}

// All requests are sent before the first reply is read, so many names cost about one round trip
// instead of one apiece. The result has the length and order of names, with XCB_ATOM_NONE where no
// answer came, so callers can match them by index.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t* c, const std::vector<std::string>& names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const auto& name : names)
        cookies.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()));
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    for (auto cookie : cookies) {
        auto answer = reply(c, xcb_intern_atom_reply, cookie, kNothing);
        atoms.push_back(answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return atoms;
}

// Null means missing, and that answer is cached too. The lock is not held during the query, so two
// threads may both ask; they store the same answer, and the insert into gSaidMissing lets one of
// them print.
const xcb_query_extension_reply_t* extension(xcb_connection_t* c, Extension which) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto found = gExtensions.find({c, which});
        if (found != gExtensions.end()) return found->second;
    }
    // A round trip the first time on each connection; libxcb keeps the answer.
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, infoOf(which).id);
    if (data && !data->present) data = nullptr;
    bool say = false;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gExtensions[{c, which}] = data;
        if (data) gMajors[data->major_opcode] = which;
        else say = gSaidMissing.insert(which).second;
    }
    // A connection that has closed answers nothing: that is not the server's lack.
    if (say && !xcb_connection_has_error(c))
        std::fprintf(stderr, "Quillary: the X server has no %s extension; %s\n", extensionName(which),
                     infoOf(which).fallback);
    return data;
}

const char* connectionErrorName(int code) {
    switch (code) {
        case 0: return "no error";
        case XCB_CONN_ERROR: return "XCB_CONN_ERROR (a socket, pipe or stream error)";
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "XCB_CONN_CLOSED_EXT_NOTSUPPORTED (a request to an extension the server lacks)";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "XCB_CONN_CLOSED_MEM_INSUFFICIENT (out of memory)";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "XCB_CONN_CLOSED_REQ_LEN_EXCEED (a request longer than the server takes)";
        case XCB_CONN_CLOSED_PARSE_ERR: return "XCB_CONN_CLOSED_PARSE_ERR (the display name cannot be parsed)";
        case XCB_CONN_CLOSED_INVALID_SCREEN: return "XCB_CONN_CLOSED_INVALID_SCREEN (the display has no such screen)";
        case XCB_CONN_CLOSED_FDPASSING_FAILED: return "XCB_CONN_CLOSED_FDPASSING_FAILED (passing a file descriptor failed)";
        default: return "an error libxcb does not name";
    }
}

// The cached replies belong to libxcb and are freed with the connection, so they are forgotten
// first. A later connection could also get the same address and would otherwise find stale
// entries. Null is ignored.
void disconnect(xcb_connection_t* c) {
    if (!c) return;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        for (auto it = gExtensions.begin(); it != gExtensions.end();)
            it = it->first.first == c ? gExtensions.erase(it) : std::next(it);
        gSaidClosed.erase(c);
    }
    xcb_disconnect(c);
}

bool connectionOpen(xcb_connection_t* c, const char* role) {
    // A null connection is treated as a failed one, so callers can pass it without a check of
    // their own.
    const int code = c ? xcb_connection_has_error(c) : XCB_CONN_ERROR;
    if (code == 0) return true;
    bool say = false;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // Polling a dead connection prints one line. disconnect() removes the mark, so a new
        // connection at the same address can be reported again.
        say = gSaidClosed.insert(c).second;
    }
    if (say) std::fprintf(stderr, "Quillary: %s to the X server has closed: %s\n", role, connectionErrorName(code));
    return false;
}

}  // namespace platform::x11
