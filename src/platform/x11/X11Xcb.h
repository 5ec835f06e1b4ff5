#pragma once
// How every file of the X11 backend talks to xcb: replies and errors owned
// by one RAII type; errors sorted into the ones a caller expects (a window
// that went away between two requests) and the rest, which are said once on
// standard error with the request's name; the server's extensions checked
// once before any request to them (libxcb closes the whole connection on a
// request to an extension the server lacks), a missing one said once with
// the fallback taken; and a connection that closed said once with the
// reason libxcb gives.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace platform::x11 {

// A reply, an event or an error that xcb allocated, freed when it goes.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;
using Error = Reply<xcb_generic_error_t>;

// The errors a caller expects of a request and passes over in silence.
enum Expected : unsigned {
    kNothing = 0,
    kGone = 1u << 0,    // BadWindow, BadDrawable: the window went away meanwhile
    kMatch = 1u << 1,   // BadMatch: the window is unmapped, or not the kind the request needs
    kAccess = 1u << 2,  // BadAccess: another client holds what the request asks for
};

// Says the error on standard error unless it is one the caller expects;
// each kind (error code and request) once per process.
void noteError(const xcb_generic_error_t* error, unsigned expected = kGone);
// The text noteError prints for the error ("BadValue in GetProperty").
std::string describeError(const xcb_generic_error_t* error);

// The reply to a cookie, its error noted: `reply(c, xcb_get_geometry_reply,
// cookie)`. Null when the server answered an error (or the connection is
// gone).
template <typename Cookie, typename R>
Reply<R> reply(xcb_connection_t* c, R* (*take)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie,
               unsigned expected = kGone) {
    xcb_generic_error_t* raw = nullptr;
    Reply<R> answer(take(c, cookie, &raw));
    Error error(raw);
    if (error) noteError(error.get(), expected);
    return answer;
}
// The outcome of a checked request that has no reply: its error, noted
// unless expected (null when the server carried it out).
Error check(xcb_connection_t* c, xcb_void_cookie_t cookie, unsigned expected = kGone);
// An event or error that came on the connection: an error is noted unless
// expected; true when it was an error.
bool noteIfError(const xcb_generic_event_t* event, unsigned expected = kGone);

// The atoms of the names, asked for in one batch (one round trip); NONE
// for a name the server could not intern.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t* c, const std::vector<std::string>& names);

// The extensions the backend sends requests to.
enum class Extension { Resources, RandR, Shape, Input, Test };
// The extension's data on this connection when the server has it; null
// (and, the first time in the process, a line on standard error naming the
// fallback) when it has not. The answer is asked for once per connection and
// extension and kept.
const xcb_query_extension_reply_t* extension(xcb_connection_t* c, Extension which);
inline bool hasExtension(xcb_connection_t* c, Extension which) { return extension(c, which) != nullptr; }
// The server's name of the extension ("X-Resource", "RANDR", ...).
const char* extensionName(Extension which);

// False when the connection has closed, said once per connection on
// standard error with libxcb's reason; `role` names the connection ("the
// event connection").
bool connectionOpen(xcb_connection_t* c, const char* role);
// Closes the connection and forgets what was kept of it (its extensions,
// whether its end was said): every connection of the backend ends here.
void disconnect(xcb_connection_t* c);
// libxcb's name of a connection error code ("XCB_CONN_CLOSED_EXT_NOTSUPPORTED").
const char* connectionErrorName(int code);

}  // namespace platform::x11
