#pragma once
// The record of one window's frame, kept twice: in absolute points
// (realPosition, realSize, accessibility coordinates with the origin at the
// top left of the primary screen) and as fractions of the screen the window
// was on (percentPosition, percentSize), with that screen's frame as the
// screen reports it (screenRect, origin at the bottom left of the primary
// screen). Restoring applies the fractions to the screen that best matches
// screenRect.
//
// Base of the group-element and document records. Records are shared
// objects; every field is guarded by the record's lock, so the switching
// engine may read what the main thread writes. Getters return copies.
//
// A screen of zero width or height gives no fractions: nothing is divided by
// it, and a record is not restored by fractions onto it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "Libraries/AXBridge/UIElement.h"
#include "platform/foundation/Value.h"
#include "platform/geometry/Geometry.h"
#include "platform/windows/Windows.h"

class QYSimpleWindowModel {
public:
    QYSimpleWindowModel();
    // Reads the dictionary form; missing or mistyped keys fall back to the
    // values of a new record (or to the main screen where that applies).
    explicit QYSimpleWindowModel(const platform::Value::Dictionary& dictionary);
    virtual ~QYSimpleWindowModel();
    QYSimpleWindowModel(const QYSimpleWindowModel&) = delete;
    QYSimpleWindowModel& operator=(const QYSimpleWindowModel&) = delete;

    std::optional<platform::Rect> screenRect() const;
    void setScreenRect(std::optional<platform::Rect> rect);
    // The window the record was read from; stored only for a browser tab
    // (QYApplicationDocumentModel).
    std::optional<int64_t> windowId() const;
    void setWindowId(std::optional<int64_t> windowId);
    // The window's accessibility element while the program runs; never stored.
    std::shared_ptr<UIElement> axWindow() const;
    void setAxWindow(std::shared_ptr<UIElement> window);
    bool isFullscreen() const;
    void setIsFullscreen(bool fullscreen);
    std::optional<platform::Point> realPosition() const;
    void setRealPosition(std::optional<platform::Point> position);
    std::optional<platform::Point> percentPosition() const;
    void setPercentPosition(std::optional<platform::Point> position);
    std::optional<platform::Size> realSize() const;
    void setRealSize(std::optional<platform::Size> size);
    std::optional<platform::Size> percentSize() const;
    void setPercentSize(std::optional<platform::Size> size);

    // Records a frame read through the accessibility interface: the absolute
    // values, the frame of the screen holding the window's centre (else the
    // main screen's), the fractions of that screen and whether the window
    // exactly covers a screen. windowId and axWindow are left as they are.
    void setFrame(const platform::Point& position, const platform::Size& size);

    // The position and size to apply when restoring: the fractions of the
    // record's screen when both exist, else the absolute values.
    virtual std::optional<platform::Point> position() const;
    virtual std::optional<platform::Size> size() const;
    virtual platform::Value::Dictionary dictionaryRepresentation() const;
    // The screen whose frame equals screenRect, else one of the same size,
    // else the main screen.
    virtual std::optional<platform::Screen> screen() const;

    // The first screen whose frame origin is (0, 0).
    static std::optional<platform::Screen> primaryScreen();
    // The top edge of a screen frame in accessibility coordinates; 0 when
    // there is no primary screen.
    static double topY(const platform::Rect& screenFrame);
    // The frame of the first screen that contains the window's centre, else
    // the main screen's frame.
    static std::optional<platform::Rect> screenFrame(const platform::Point& position, const platform::Size& size);
    // Whether a screen containing the window's centre has the window's size:
    // among the screens as they are now, or among the given list of them.
    static bool fillsScreen(const platform::Point& position, const platform::Size& size);
    static bool fillsScreen(const platform::Point& position, const platform::Size& size,
                            const std::vector<platform::Screen>& screens);

private:
    mutable std::mutex mutex_;
    std::optional<platform::Rect> screenRect_;
    std::optional<int64_t> windowId_;
    std::shared_ptr<UIElement> axWindow_;
    bool isFullscreen_ = false;
    std::optional<platform::Point> realPosition_;
    std::optional<platform::Point> percentPosition_;
    std::optional<platform::Size> realSize_;
    std::optional<platform::Size> percentSize_;
};

using QYSimpleWindowModelRef = std::shared_ptr<QYSimpleWindowModel>;
