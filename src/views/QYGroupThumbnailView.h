#pragma once
// The icons of a group's applications as a small grid: at most nine icons,
// in up to three rows of three, centred, each with its application's name as
// tool tip. The owner sets `group` and calls reloadImages(); the view can
// also be fed images and tool tips directly.
//
// Frames follow the platform's convention: origin at the bottom left, y
// growing upwards (iconFrames()); the Qt geometry of each icon view is the
// same rectangle measured from the top. `imagesGap` is kept; the layout uses
// its own fixed 5 points.

#include "model/QYGroupModel.h"
#include "views/QYIconViewSupport.h"

class QYGroupThumbnailView : public QYIconSetView {
public:
    explicit QYGroupThumbnailView(QWidget* parent = nullptr);

    // Set by the owner before reloadImages().
    QYGroupModelRef group;

    virtual void reloadImages();
    void updateImageViews() override;
    void layoutImages() override;
};
