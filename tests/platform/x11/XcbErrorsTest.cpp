// How the X11 backend words and sorts X errors and closed connections,
// without a server: errors made by hand as the server would send them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/x11/X11Xcb.h"
#include "support/CaseName.h"

using namespace platform::x11;

namespace {

xcb_generic_error_t errorOf(uint8_t code, uint8_t major, uint16_t minor = 0) {
    xcb_generic_error_t e{};
    e.response_type = 0;
    e.error_code = code;
    e.major_code = major;
    e.minor_code = minor;
    e.resource_id = 0x1234;
    return e;
}

// What the code writes on standard error meanwhile.
template <typename F>
std::string errorsOf(F&& f) {
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    const int saved = ::dup(2);
    ::dup2(fileno(file), 2);
    f();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::rewind(file);
    std::string text;
    for (int ch; (ch = std::fgetc(file)) != EOF;) text += static_cast<char>(ch);
    std::fclose(file);
    return text;
}

struct DescribeCase {
    const char* name;
    uint8_t code, major;
    uint16_t minor;
    const char* text;
};

class XcbErrorText : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(XcbErrorText, NamesTheErrorAndTheRequest) {
    const auto& c = GetParam();
    const xcb_generic_error_t e = errorOf(c.code, c.major, c.minor);
    EXPECT_EQ(describeError(&e), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, XcbErrorText,
    ::testing::Values(DescribeCase{"ValueInGetProperty", XCB_VALUE, XCB_GET_PROPERTY, 0, "BadValue in GetProperty"},
                      DescribeCase{"WindowInConfigureWindow", XCB_WINDOW, XCB_CONFIGURE_WINDOW, 0,
                                   "BadWindow in ConfigureWindow"},
                      DescribeCase{"MatchInGetImage", XCB_MATCH, XCB_GET_IMAGE, 0, "BadMatch in GetImage"},
                      DescribeCase{"AnExtensionNotAskedFor", XCB_REQUEST, 201, 7, "BadRequest in request 201.7"}),
    qytest::CaseName());

TEST(XcbErrors, OnlyUnexpectedErrorsAreSaidAndEachKindOnce) {
    // A minor code of this run's own: each run (--gtest_repeat) has kinds not yet said.
    static uint16_t run = 0;
    ++run;
    const xcb_generic_error_t gone = errorOf(XCB_WINDOW, XCB_GET_PROPERTY, run);
    const xcb_generic_error_t drawable = errorOf(XCB_DRAWABLE, XCB_GET_GEOMETRY, run);
    const xcb_generic_error_t taken = errorOf(XCB_ACCESS, XCB_GRAB_KEY, run);
    const xcb_generic_error_t value = errorOf(XCB_VALUE, XCB_CHANGE_PROPERTY, run);
    const xcb_generic_error_t length = errorOf(XCB_LENGTH, XCB_CHANGE_PROPERTY, run);
    const std::string said = errorsOf([&] {
        noteError(&gone);                // a window that went away: expected by default
        noteError(&drawable);
        noteError(&taken, kAccess);      // expected by this caller
        noteError(&value);               // said
        noteError(&value);               // the same kind again: not said again
        noteError(&length);              // another kind of the same request: said
        noteError(&gone, kNothing);      // a caller that expects nothing: said
        xcb_generic_event_t event{};
        event.response_type = XCB_PROPERTY_NOTIFY;
        EXPECT_FALSE(noteIfError(&event)) << "an event is no error";
    });
    EXPECT_EQ(said,
              "Quillary: the X server answered BadValue in ChangeProperty (resource 0x1234); further ones of this "
              "kind are not shown\n"
              "Quillary: the X server answered BadLength in ChangeProperty (resource 0x1234); further ones of this "
              "kind are not shown\n"
              "Quillary: the X server answered BadWindow in GetProperty (resource 0x1234); further ones of this "
              "kind are not shown\n");
}

TEST(XcbErrors, AClosedConnectionIsSaidOnceWithItsReason) {
    // A display that cannot be reached: libxcb gives a connection in error.
    xcb_connection_t* c = xcb_connect("/nonexistent/quillary-display:0", nullptr);
    ASSERT_NE(xcb_connection_has_error(c), 0);
    const std::string said = errorsOf([&] {
        EXPECT_FALSE(connectionOpen(c, "the test connection"));
        EXPECT_FALSE(connectionOpen(c, "the test connection"));
    });
    EXPECT_EQ(said, std::string("Quillary: the test connection to the X server has closed: ") +
                        connectionErrorName(xcb_connection_has_error(c)) + "\n");
    EXPECT_EQ(std::string(connectionErrorName(XCB_CONN_CLOSED_EXT_NOTSUPPORTED)).rfind("XCB_CONN_CLOSED_EXT_NOTSUPPORTED", 0),
              0u);
    disconnect(c);
}

}  // namespace
