#pragma once
// The icons of a group's applications as a small grid: at most nine icons,
// in up to three rows of three, centred, each with its application's name as
// tool tip. The owner sets `group` and calls reloadImages(); the view can
// also be fed images and tool tips directly.
//
// Frames follow the platform's convention: origin at the bottom left, y
// growing upwards (iconFrames()); the Qt geometry of each icon view is the
// same rectangle measured from the top.

#include <QRectF>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "model/QYGroupModel.h"
#include "platform/foundation/Image.h"

class QYImageView;

class QYGroupThumbnailView : public QWidget {
public:
    enum class ContentMode : int { left = 0, center = 1 };

    explicit QYGroupThumbnailView(QWidget* parent = nullptr);

    // Kept; the layout uses its own fixed 5 points.
    double imagesGap = 4.0;
    ContentMode contentMode = ContentMode::left;
    // Set by the owner before reloadImages().
    QYGroupModelRef group;

    const std::optional<std::vector<platform::ImageRef>>& images() const { return images_; }
    // Every assignment rebuilds the icon views.
    void setImages(std::optional<std::vector<platform::ImageRef>> images);
    const std::optional<std::vector<std::string>>& hints() const { return hints_; }
    void setHints(std::optional<std::vector<std::string>> hints);

    virtual void reloadImages();
    virtual void updateImageViews();
    virtual void layoutImages();

    // The icon views, in order.
    std::vector<QYImageView*> iconViews() const;
    // Their frames with the origin at the bottom left.
    std::vector<QRectF> iconFrames() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<std::vector<platform::ImageRef>> images_;
    std::optional<std::vector<std::string>> hints_;
};
