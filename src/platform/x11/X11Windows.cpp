#include "platform/x11/X11Windows.h"

#include <xcb/randr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/Platform.h"
#include "platform/x11/X11Desktop.h"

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

}  // namespace

std::optional<Value::Array> X11WindowsBackend::copyWindowInfo(WindowListOption option, CGWindowID) {
    auto clients = c_->clientsBottomToTop();
    if (!clients) return std::nullopt;
    std::vector<xcb_window_t> ids(clients->rbegin(), clients->rend());
    uint32_t desktop = c_->currentDesktop();
    const pid_t own = ::getpid();
    Value::Array out;
    for (const auto& s : c_->snapshots(ids, kAll)) {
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
    xcb_connection_t* xc = c_->xcb();
    std::vector<Rect> rects;
    int primary = -1, flagged = -1;
    xcb_generic_error_t* error = nullptr;
    xcb_randr_get_monitors_reply_t* reply =
        xcb_randr_get_monitors_reply(xc, xcb_randr_get_monitors(xc, c_->root(), 1), &error);
    std::free(error);
    if (reply) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* m = it.data;
            if (m->width == 0 || m->height == 0) continue;
            if (m->x == 0 && m->y == 0 && primary < 0) primary = static_cast<int>(rects.size());
            if (m->primary && flagged < 0) flagged = static_cast<int>(rects.size());
            rects.emplace_back(m->x, m->y, m->width, m->height);
        }
        std::free(reply);
    }
    if (rects.empty()) {
        error = nullptr;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(xc, xcb_get_geometry(xc, c_->root()), &error);
        std::free(error);
        if (!g) return {};
        rects.emplace_back(0, 0, g->width, g->height);
        std::free(g);
        return rects;
    }
    if (primary < 0) primary = flagged >= 0 ? flagged : 0;
    std::rotate(rects.begin(), rects.begin() + primary, rects.begin() + primary + 1);
    return rects;
}

std::vector<Screen> X11WindowsBackend::screens() {
    std::vector<Rect> rects = monitorRects();
    if (rects.empty()) return {};
    std::optional<Rect> work = c_->workArea();
    const double primaryHeight = rects.front().size.height;
    auto flip = [&](const Rect& r) {
        return Rect(r.origin.x, primaryHeight - (r.origin.y + r.size.height), r.size.width, r.size.height);
    };
    std::vector<Screen> out;
    for (const Rect& r : rects) {
        Rect visible = work ? intersect(r, *work) : r;
        out.push_back(Screen{flip(r), flip(visible)});
    }
    return out;
}

std::optional<Screen> X11WindowsBackend::mainScreen() {
    std::vector<Screen> all = screens();
    if (all.empty()) return std::nullopt;
    std::vector<Rect> rects = monitorRects();
    xcb_window_t active = c_->activeWindow();
    if (active && rects.size() == all.size()) {
        WindowSnapshot s = c_->snapshot(active, kGeometry);
        if (s.valid) {
            Rect f = s.frame();
            Point centre{f.midX(), f.midY()};
            for (std::size_t i = 0; i < rects.size(); ++i)
                if (rectContainsPoint(rects[i], centre)) return all[i];
        }
    }
    return all.front();
}

ImageRef X11WindowsBackend::createImage(const std::vector<CGWindowID>& windows) {
    xcb_connection_t* xc = c_->xcb();
    struct Part {
        xcb_window_t frame;
        Rect rect;
    };
    std::vector<Part> parts;
    for (CGWindowID id : windows) {
        WindowSnapshot s = c_->snapshot(id, kGeometry | kState);
        if (!s.valid || !s.viewable || s.minimized) continue;
        xcb_window_t frame = c_->topLevelAncestor(id);
        if (!frame) continue;
        xcb_generic_error_t* error = nullptr;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(xc, xcb_get_geometry(xc, frame), &error);
        std::free(error);
        if (!g) continue;
        parts.push_back({frame, Rect(g->x, g->y, g->width, g->height)});
        std::free(g);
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
    // Back to front, so the frontmost window (listed first) ends on top.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        int w = static_cast<int>(it->rect.size.width), h = static_cast<int>(it->rect.size.height);
        xcb_generic_error_t* error = nullptr;
        xcb_get_image_reply_t* img = xcb_get_image_reply(
            xc, xcb_get_image(xc, XCB_IMAGE_FORMAT_Z_PIXMAP, it->frame, 0, 0, w, h, ~0u), &error);
        std::free(error);
        if (!img) continue;
        int length = xcb_get_image_data_length(img);
        const uint8_t* data = xcb_get_image_data(img);
        if ((img->depth == 24 || img->depth == 32) && length >= w * h * 4) {
            int ox = static_cast<int>(it->rect.origin.x - x0), oy = static_cast<int>(it->rect.origin.y - y0);
            for (int y = 0; y < h; ++y) {
                const uint32_t* row = reinterpret_cast<const uint32_t*>(data) + static_cast<std::size_t>(y) * w;
                uint32_t* dst = image->pixels.data() + static_cast<std::size_t>(oy + y) * image->width + ox;
                for (int x = 0; x < w; ++x) dst[x] = 0xFF000000u | (row[x] & 0x00FFFFFFu);
            }
            drawn = true;
        }
        std::free(img);
    }
    c_->drain();
    if (!drawn) return nullptr;
    return image;
}

}  // namespace platform::x11
