#include "platform/x11/X11Windows.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/Platform.h"
#include "platform/x11/X11AX.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Events.h"

namespace platform::x11 {

namespace {

int layerOf(WindowType type) {
    switch (type) {
        case WindowType::Normal:
        case WindowType::Dialog: return 0;
        case WindowType::Utility:
        case WindowType::Toolbar: return 3;
        case WindowType::Dock: return 20;
        case WindowType::Menu: return 101;
        case WindowType::Notification:
        case WindowType::Splash: return 1000;
        case WindowType::Desktop: return -2147483623;
        case WindowType::Other: return 0;
    }
    return 0;
}

std::string ownerName(const WindowSnapshot& s) {
    if (platform::hasBackend() && platform::backend().workspace)
        if (auto app = platform::backend().workspace->runningApplication(s.pid))
            if (auto name = app->localizedName()) return *name;
    return s.wmClass;
}

Rect intersect(const Rect& a, const Rect& b) {
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return a;  // no overlap: the work area says nothing about this monitor
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Monitors (root coordinates, top left) as screens: bottom-left frames with
// the origin at the first one's bottom left, the visible part inside the
// work area.
std::vector<Screen> screensOf(const std::vector<Rect>& rects, const std::optional<Rect>& work) {
    if (rects.empty()) return {};
    const double primaryHeight = rects.front().size.height;
    auto flip = [&](const Rect& r) {
        return Rect(r.origin.x, primaryHeight - (r.origin.y + r.size.height), r.size.width, r.size.height);
    };
    std::vector<Screen> out;
    for (const Rect& r : rects) out.push_back(Screen{flip(r), flip(work ? intersect(r, *work) : r)});
    return out;
}

}  // namespace

std::optional<Value::Array> X11WindowsBackend::copyWindowInfo(WindowListOption option, CGWindowID) {
    EventMonitor* monitor = EventMonitor::shared();
    std::vector<WindowSnapshot> windows;
    if (monitor) {
        windows = monitor->clientsFrontToBack();
    } else {
        auto clients = c_->clientsBottomToTop();
        if (!clients) return std::nullopt;
        windows = c_->snapshots(std::vector<xcb_window_t>(clients->rbegin(), clients->rend()), kAll);
    }
    const uint32_t desktop = monitor ? monitor->currentDesktop() : c_->currentDesktop();
    const pid_t own = ::getpid();
    Value::Array out;
    for (const auto& s : windows) {
        if (!s.valid || s.pid == own) continue;
        bool onScreen = s.viewable && !s.minimized && (s.desktop == desktop || s.desktop == 0xFFFFFFFFu);
        if (option == WindowListOption::OnScreenOnly && !onScreen) continue;
        Value::Dictionary entry;
        entry[kCGWindowLayer] = Value(layerOf(s.type));
        entry[kCGWindowIsOnscreen] = Value(onScreen);
        entry[kCGWindowOwnerPID] = Value(static_cast<int64_t>(s.pid));
        entry[kCGWindowNumber] = Value(static_cast<int64_t>(s.id));
        entry[kCGWindowOwnerName] = Value(ownerName(s));
        entry[kCGWindowName] = Value(s.title);
        entry[kCGWindowBounds] = rectDictionary(s.frame());
        out.emplace_back(std::move(entry));
    }
    return out;
}

std::vector<Rect> X11WindowsBackend::monitorRects() {
    if (EventMonitor* monitor = EventMonitor::shared()) return monitor->monitors();
    return c_->monitors();
}

std::optional<Rect> X11WindowsBackend::workArea() {
    if (EventMonitor* monitor = EventMonitor::shared()) return monitor->workArea();
    return c_->workArea();
}

std::vector<Screen> X11WindowsBackend::screens() { return screensOf(monitorRects(), workArea()); }

std::optional<Screen> X11WindowsBackend::mainScreen() {
    const std::vector<Rect> rects = monitorRects();
    const std::vector<Screen> all = screensOf(rects, workArea());
    if (all.empty()) return std::nullopt;
    // The monitor that holds the centre of the active window.
    if (xcb_window_t active = activeWindow(c_)) {
        WindowSnapshot s = currentWindow(c_, active, kGeometry);
        if (s.valid) {
            const Rect f = s.frame();
            const Point centre{f.midX(), f.midY()};
            for (std::size_t i = 0; i < rects.size(); ++i)
                if (rectContainsPoint(rects[i], centre)) return all[i];
        }
    }
    return all.front();
}

namespace {

Rect overlap(const Rect& a, const Rect& b) {
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return Rect();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Copies a rectangle of a window (in its own coordinates) into the image at
// (ox, oy); false when the server gave no 24- or 32-bit image.
bool copyImage(xcb_connection_t* xc, xcb_window_t source, const Rect& from, int ox, int oy, Image* image) {
    const int w = static_cast<int>(from.size.width), h = static_cast<int>(from.size.height);
    if (w <= 0 || h <= 0) return false;
    // BadMatch: the rectangle is not all on the screen, or the window is unmapped.
    auto img = reply(xc, xcb_get_image_reply,
                     xcb_get_image(xc, XCB_IMAGE_FORMAT_Z_PIXMAP, source, static_cast<int16_t>(from.origin.x),
                                   static_cast<int16_t>(from.origin.y), static_cast<uint16_t>(w),
                                   static_cast<uint16_t>(h), ~0u),
                     kGone | kMatch);
    if (!img) return false;
    bool ok = (img->depth == 24 || img->depth == 32) && xcb_get_image_data_length(img.get()) >= w * h * 4;
    if (ok) {
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img.get()));
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = data + static_cast<std::size_t>(y) * w;
            uint32_t* dst = image->pixels.data() + static_cast<std::size_t>(oy + y) * image->width + ox;
            for (int x = 0; x < w; ++x) dst[x] = 0xFF000000u | (row[x] & 0x00FFFFFFu);
        }
    }
    return ok;
}

}  // namespace

std::vector<CGWindowID> X11WindowsBackend::frontToBackOf(const std::vector<CGWindowID>& windows) {
    std::vector<xcb_window_t> order;
    if (EventMonitor* monitor = EventMonitor::shared()) {
        for (const auto& s : monitor->clientsFrontToBack()) order.push_back(s.id);
    } else if (auto clients = c_->clientsBottomToTop()) {
        order.assign(clients->rbegin(), clients->rend());
    }
    auto rank = [&](CGWindowID id) {
        return static_cast<std::size_t>(std::find(order.begin(), order.end(), id) - order.begin());
    };
    // Stable: windows the manager does not list stay in the order given, behind the others.
    std::vector<CGWindowID> out = windows;
    std::stable_sort(out.begin(), out.end(), [&](CGWindowID a, CGWindowID b) { return rank(a) < rank(b); });
    return out;
}

DesktopMove X11WindowsBackend::bringToCurrentDesktop(const ElementRef& window) {
    auto* e = dynamic_cast<const X11Element*>(window.get());
    if (!e || e->kind() != X11Element::Kind::Window) return DesktopMove::Gone;
    switch (moveToCurrentDesktop(c_, e->window())) {
        case WriteResult::Done: return DesktopMove::Done;
        case WriteResult::Gone: return DesktopMove::Gone;
        case WriteResult::Refused: return DesktopMove::Refused;
    }
    return DesktopMove::Refused;
}

ImageRef X11WindowsBackend::createImage(const std::vector<CGWindowID>& windows) {
    xcb_connection_t* xc = c_->xcb();
    auto rootGeometry = reply(xc, xcb_get_geometry_reply, xcb_get_geometry(xc, c_->root()));
    if (!rootGeometry) return nullptr;
    const Rect screen(0, 0, rootGeometry->width, rootGeometry->height);
    // Each window's EWMH frame on the screen, read from the window that holds
    // it (the frame window, whose own contents are kept where a compositing
    // manager runs) where it covers the frame; the rest of the frame (a frame
    // window's own border, say) from the screen. A frame window may also
    // hold more than the frame (invisible borders): that part is left out.
    struct Part {
        xcb_window_t source;
        Rect rect;    // the part of the frame on the screen, root coordinates
        Rect inside;  // the source window's inside, root coordinates
    };
    std::vector<Part> parts;
    for (CGWindowID id : frontToBackOf(windows)) {
        WindowSnapshot s = currentWindow(c_, id, kGeometry | kState);
        if (!s.valid || !s.viewable || s.minimized) continue;
        xcb_window_t source = c_->topLevelAncestor(id);
        if (!source) continue;
        auto origin = xcb_translate_coordinates(xc, source, c_->root(), 0, 0);
        auto g = reply(xc, xcb_get_geometry_reply, xcb_get_geometry(xc, source));
        auto o = reply(xc, xcb_translate_coordinates_reply, origin);
        Rect rect = overlap(s.frame(), screen);
        if (g && o && rect.size.width > 0) parts.push_back({source, rect, Rect(o->dst_x, o->dst_y, g->width, g->height)});
    }
    if (parts.empty()) return nullptr;
    double x0 = parts[0].rect.minX(), y0 = parts[0].rect.minY(), x1 = parts[0].rect.maxX(), y1 = parts[0].rect.maxY();
    for (const auto& p : parts) {
        x0 = std::min(x0, p.rect.minX());
        y0 = std::min(y0, p.rect.minY());
        x1 = std::max(x1, p.rect.maxX());
        y1 = std::max(y1, p.rect.maxY());
    }
    auto image = std::make_shared<Image>();
    image->width = static_cast<int>(x1 - x0);
    image->height = static_cast<int>(y1 - y0);
    image->pixels.assign(static_cast<std::size_t>(image->width) * image->height, 0u);
    bool drawn = false;
    // Back to front, so the frontmost window ends on top.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        const Rect held = overlap(it->rect, it->inside);
        if (held != it->rect)
            drawn = copyImage(xc, c_->root(), it->rect, static_cast<int>(it->rect.origin.x - x0),
                              static_cast<int>(it->rect.origin.y - y0), image.get()) ||
                    drawn;
        if (held.size.width > 0) {
            Rect from(held.origin.x - it->inside.origin.x, held.origin.y - it->inside.origin.y, held.size.width,
                      held.size.height);
            drawn = copyImage(xc, it->source, from, static_cast<int>(held.origin.x - x0),
                              static_cast<int>(held.origin.y - y0), image.get()) ||
                    drawn;
        }
    }
    c_->drain();
    if (!drawn) return nullptr;
    return image;
}

}  // namespace platform::x11
