#pragma once
// Icons in one horizontal row: square icons of the strip's height with a
// fixed gap, each with an optional tool tip; icons that do not fit entirely
// are hidden. QYGroupIconsCollectionView takes its icons from a group.
//
// Frames follow the platform's convention: origin at the bottom left
// (iconFrames()).

#include "model/QYGroupModel.h"
#include "views/QYIconViewSupport.h"

class QYImageHorizontalCollectionView : public QYIconSetView {
public:
    explicit QYImageHorizontalCollectionView(QWidget* parent = nullptr);

    void updateImageViews() override;
    void layoutImages() override;
};

class QYGroupIconsCollectionView : public QYImageHorizontalCollectionView {
public:
    explicit QYGroupIconsCollectionView(QWidget* parent = nullptr);

    // Set by the owner before reloadImages().
    QYGroupModelRef group;

    virtual void reloadImages();
};
