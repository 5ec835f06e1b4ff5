#pragma once
// What the icon strip and the icon grid share: the icons of a group's
// applications, the image views a widget holds, and their frames measured
// from the widget's bottom left.

#include <QRectF>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "model/QYGroupModel.h"
#include "platform/foundation/Image.h"

class QYImageView;

// The icons of the group's applications that have one, in element order,
// each with its application's name.
struct QYGroupIcons {
    std::vector<platform::ImageRef> icons;
    std::vector<std::string> names;
};
QYGroupIcons QYIconsOfGroup(const QYGroupModel& group);

// Shows the group's icons in a view with `images` and `hints` setters: none
// without a group (the hints stay), else the icons, then their names.
template <typename IconView>
void QYReloadGroupIcons(IconView& view, const QYGroupModelRef& group) {
    if (!group) {
        view.setImages(std::nullopt);
        return;
    }
    QYGroupIcons found = QYIconsOfGroup(*group);
    view.setImages(std::move(found.icons));
    view.setHints(std::move(found.names));
}

// Hides, detaches and deletes (later) every widget directly inside `widget`.
void QYRemoveChildWidgets(QWidget* widget);
// The image views directly inside `widget`, in order.
std::vector<QYImageView*> QYChildImageViews(const QWidget* widget);
// Their frames with the origin at the widget's bottom left.
std::vector<QRectF> QYBottomLeftFrames(const QWidget* widget, const std::vector<QYImageView*>& views);

// The base of the icon strip and the icon grid: the icons and their tool
// tips, whose every assignment rebuilds the icon views, laid out again on
// each resize.
class QYIconSetView : public QWidget {
public:
    enum class ContentMode : int { left = 0, center = 1 };

    explicit QYIconSetView(QWidget* parent = nullptr) : QWidget(parent) {}

    double imagesGap = 4.0;
    ContentMode contentMode = ContentMode::left;

    const std::optional<std::vector<platform::ImageRef>>& images() const { return images_; }
    void setImages(std::optional<std::vector<platform::ImageRef>> images);
    const std::optional<std::vector<std::string>>& hints() const { return hints_; }
    void setHints(std::optional<std::vector<std::string>> hints);

    virtual void updateImageViews() = 0;
    virtual void layoutImages() = 0;

    // The icon views, in order.
    std::vector<QYImageView*> iconViews() const;
    // Their frames with the origin at the bottom left.
    std::vector<QRectF> iconFrames() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

    std::optional<std::vector<platform::ImageRef>> images_;
    std::optional<std::vector<std::string>> hints_;
};
