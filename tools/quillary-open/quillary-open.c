/*
 * quillary-open -b BUNDLE-ID PATH
 *
 * Opens PATH with the application whose desktop-entry id is BUNDLE-ID.
 * Success prints nothing and exits 0; a failure prints one line on standard
 * output and exits non-zero. The arguments are positional: PATH is always a
 * path, even when it begins with "-".
 *
 * A document goes only to an application whose entry takes files or URLs
 * and declares the document's type, never to a terminal emulator.
 *
 * A document that its application already shows in a window is not opened
 * again: that window is brought forward. A folder for the file manager is
 * shown through the session bus's FileManager1 interface where it is
 * provided.
 *
 * Whoever runs this tool reads its standard output until end of file, so
 * nothing this tool starts may keep that output open: before launching, the
 * output is moved to a private close-on-exec descriptor, descriptor 1 is
 * pointed at /dev/null and every other inherited descriptor is marked
 * close-on-exec.
 *
 * The tool never waits without bound: GIO and the session bus get 25 seconds
 * in all (less than the 30 s after which the program stops the tool), then
 * the tool reports a failure and exits. QUILLARY_OPEN_TIMEOUT (whole seconds,
 * 1 to 25) shortens that bound, for tests.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

int quillary_show_opened(const char* bundle_id, const char* path);
int quillary_refusal(const char* bundle_id, const char* path, char* reason, unsigned long size);

static int report_fd = -1;

enum { max_seconds = 25 };

/* The line reported when the bound passes, made before it is armed. */
static char timeout_line[4096];
static size_t timeout_length;

static void on_timeout(int signal_number) {
    (void)signal_number;
    int fd = report_fd >= 0 ? report_fd : STDOUT_FILENO;
    const char* p = timeout_line;
    size_t n = timeout_length;
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) break;
        p += w;
        n -= (size_t)w;
    }
    _exit(1);
}

static unsigned bound_seconds(void) {
    const char* text = getenv("QUILLARY_OPEN_TIMEOUT");
    if (!text || !*text) return max_seconds;
    char* end = NULL;
    long seconds = strtol(text, &end, 10);
    if (*end != '\0' || seconds < 1 || seconds > max_seconds) return max_seconds;
    return (unsigned)seconds;
}

/* From here on the tool ends within the bound, whatever GIO waits for. */
static void arm_bound(const char* path, const char* bundle_id) {
    unsigned seconds = bound_seconds();
    int n = snprintf(timeout_line, sizeof timeout_line - 1, "Unable to open %s with %s: no answer within %u seconds.",
                     path, bundle_id, seconds);
    if (n < 0) n = 0;
    if ((size_t)n > sizeof timeout_line - 2) n = (int)(sizeof timeout_line - 2);
    timeout_line[n++] = '\n';
    timeout_length = (size_t)n;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_timeout;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, NULL);
    alarm(seconds);
}

static void report(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer - 1, format, args);
    va_end(args);
    if (n < 0) return;
    if ((size_t)n > sizeof buffer - 2) n = (int)(sizeof buffer - 2);
    buffer[n++] = '\n';
    int fd = report_fd >= 0 ? report_fd : STDOUT_FILENO;
    const char* p = buffer;
    while (n > 0) {
        ssize_t w = write(fd, p, (size_t)n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= (int)w;
    }
}

/* Keeps the caller's output private to this process. */
static int detach_inherited_descriptors(void) {
    report_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (report_fd < 0) return -1;
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) return -1;
    if (dup2(null_fd, STDOUT_FILENO) < 0) return -1;
    if (null_fd != STDOUT_FILENO) close(null_fd);

    struct rlimit limit;
    long max_fd = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 65536)
        max_fd = (long)limit.rlim_cur;
    for (long fd = 3; fd < max_fd; fd++) {
        if (fd == report_fd) continue;
        int flags = fcntl((int)fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl((int)fd, F_SETFD, flags | FD_CLOEXEC);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 4 || strcmp(argv[1], "-b") != 0 || argv[2][0] == '\0' || argv[3][0] == '\0') {
        report("Usage: quillary-open -b <bundle identifier> <path>");
        return 2;
    }
    const char* bundle_id = argv[2];
    const char* path = argv[3];

    if (detach_inherited_descriptors() != 0) {
        report("Unable to prepare the launch: %s", strerror(errno));
        return 1;
    }
    arm_bound(path, bundle_id);

    GFile* file = g_file_new_for_path(path);
    if (!g_file_query_exists(file, NULL)) {
        report("The file %s does not exist.", path);
        g_object_unref(file);
        return 1;
    }

    char* desktop_id = g_str_has_suffix(bundle_id, ".desktop") ? g_strdup(bundle_id)
                                                               : g_strconcat(bundle_id, ".desktop", NULL);
    GDesktopAppInfo* info = g_desktop_app_info_new(desktop_id);
    g_free(desktop_id);
    if (!info) {
        report("Unable to find application with identifier %s.", bundle_id);
        g_object_unref(file);
        return 1;
    }

    if (quillary_show_opened(bundle_id, path)) {
        g_object_unref(file);
        g_object_unref(info);
        return 0;
    }
    char reason[1024];
    if (quillary_refusal(bundle_id, path, reason, sizeof reason)) {
        report("Unable to open %s with %s: %s.", path, bundle_id, reason);
        g_object_unref(file);
        g_object_unref(info);
        return 1;
    }

    GList* files = g_list_append(NULL, file);
    GError* error = NULL;
    GAppLaunchContext* context = g_app_launch_context_new();
    gboolean launched = g_app_info_launch(G_APP_INFO(info), files, context, &error);
    if (!launched) {
        report("Unable to open %s with %s: %s", path, bundle_id, error ? error->message : "unknown error");
        if (error) g_error_free(error);
    } else if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
        /* A D-Bus activated application gets its request through the bus:
         * make sure it has left before this process ends. */
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, NULL);
        if (bus) {
            g_dbus_connection_flush_sync(bus, NULL, NULL);
            g_object_unref(bus);
        }
    }
    g_object_unref(context);
    g_list_free(files);
    g_object_unref(file);
    g_object_unref(info);
    return launched ? 0 : 1;
}
