#pragma once
// Icons in one horizontal row: square icons of the strip's height with a
// fixed gap, each with an optional tool tip; icons that do not fit entirely
// are hidden. QYGroupIconsCollectionView takes its icons from a group.
//
// Frames follow the platform's convention: origin at the bottom left
// (iconFrames()).

#include <QRectF>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "model/QYGroupModel.h"
#include "platform/foundation/Image.h"

class QYImageView;

class QYImageHorizontalCollectionView : public QWidget {
public:
    enum class ContentMode : int { left = 0, center = 1 };

    explicit QYImageHorizontalCollectionView(QWidget* parent = nullptr);

    double imagesGap = 4.0;
    ContentMode contentMode = ContentMode::left;

    const std::optional<std::vector<platform::ImageRef>>& images() const { return images_; }
    void setImages(std::optional<std::vector<platform::ImageRef>> images);
    const std::optional<std::vector<std::string>>& hints() const { return hints_; }
    void setHints(std::optional<std::vector<std::string>> hints);

    virtual void updateImageViews();
    virtual void layoutImages();

    std::vector<QYImageView*> iconViews() const;
    std::vector<QRectF> iconFrames() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<std::vector<platform::ImageRef>> images_;
    std::optional<std::vector<std::string>> hints_;
};

class QYGroupIconsCollectionView : public QYImageHorizontalCollectionView {
public:
    explicit QYGroupIconsCollectionView(QWidget* parent = nullptr);

    // Set by the owner before reloadImages().
    QYGroupModelRef group;

    virtual void reloadImages();
};
