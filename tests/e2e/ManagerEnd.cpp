/*
 * Looks up the process that owns the window manager's check window over a short-lived X connection
 * of its own, then kills it. A lookup step that fails leaves the pid at 0, which the kill step
 * takes as no manager to end.
 */
#include "ManagerEnd.h"

#include <signal.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "E2E.h"
#include "platform/Platform.h"

namespace e2e {

pid_t windowManagerPid() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    pid_t pid = 0;
    if (!xcb_connection_has_error(c)) {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        // The 1 means only-if-exists: if no client ever interned the name, the atom is none, the
        // property request fails and the pid stays 0.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
        xcb_get_property_reply_t* check =
            atom ? xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr)
                 : nullptr;
        if (check && xcb_get_property_value_length(check) >= 4) {
            xcb_res_client_id_spec_t spec{*static_cast<xcb_window_t*>(xcb_get_property_value(check)),
                                          XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            xcb_res_query_client_ids_reply_t* ids =
                xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr);
            if (ids) {
                auto it = xcb_res_query_client_ids_ids_iterator(ids);
                if (it.rem && xcb_res_client_id_value_value_length(it.data) >= 1)
                    pid = static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
            }
            std::free(ids);
        }
        std::free(check);
        std::free(atom);
    }
    xcb_disconnect(c);
    return pid;
}

bool endWindowManager() {
    const pid_t pid = windowManagerPid();
    // The guard matters because kill() with pid 0 would signal this test's own process group.
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
    // SIGKILL returns before its effect is visible here, so loss of control is polled for up to 15
    // seconds.
    return eventually([] { return !platform::ax::isProcessTrusted(); }, 15);
}

}  // namespace e2e
