#pragma once
// Helpers shared by the program's widgets: localised texts, alpha values,
// platform images shown in Qt, named bundle images, the background style
// that tables hand to their cells, and the window's will-close notice.

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>

#include "platform/foundation/Image.h"
#include "platform/geometry/Geometry.h"

// The text of a key in the program's string tables (the key itself when no
// table has it).
QString QYLocalized(const char* key);
QString QYLocalized(const std::string& key);

// A widget's alpha value (1.0 without one); setting 1.0 keeps the widget opaque.
void QYSetAlphaValue(QWidget* widget, double alpha);
double QYAlphaValue(const QWidget* widget);

// Makes a widget's font bold and scales its point size: the headings of the
// program's panes.
void QYSetHeadingFont(QWidget* widget, double scale);

// The Qt picture of a platform image (a null pixmap for none or an empty one).
QPixmap QYPixmap(const platform::ImageRef& image);
// A bundle image by its name (a null pixmap when the bundle has none).
QPixmap QYNamedPixmap(const QString& name);
// The program's icon for its windows: the icon theme's
// "app.quillary.Quillary" where the program is installed, else its tray
// image in the selection's blue.
QIcon QYProgramIcon();

// The background of a selected row: white text on it reads at a contrast
// of more than 4.5 to 1.
QColor QYSelectionBackgroundColor();

// The side of an anchor a popup points from: to its left (minX), below it
// (minY), to its right (maxX), above it (maxY).
enum class QYPopupEdge : int { minX = 0, minY = 1, maxX = 2, maxY = 3 };
// Where a popup of `size` goes beside `anchor` (global coordinates): on the
// preferred edge, on the opposite one when it does not fit there, and in any
// case moved inside `available` (the screen's area that windows may use).
QRect QYPlacePopup(QSize size, const QRect& anchor, QYPopupEdge edge, const QRect& available);
// The available area of the screen that holds a point (the primary
// screen's when none does).
QRect QYAvailableGeometryAt(const QPoint& point);

// The desktop counts its screens, windows and pointer in its own pixels
// (device pixels, top-left origin); Qt's global coordinates are
// device-independent pixels, so that under a scale factor (Xft.dpi,
// QT_SCALE_FACTOR) a widget keeps its size on screen. Qt keeps each screen's
// top-left corner where the desktop has it and divides the rest by the
// screen's device pixel ratio; these do the same for a place or a rectangle
// of the desktop, by the screen that holds it (the primary one when none
// does).
QPointF QYToolkitPoint(const platform::Point& devicePixels);
QRect QYToolkitRect(const platform::Rect& devicePixels);

// The look a table gives a cell: light for a plain row, dark for a selected one.
enum class QYBackgroundStyle : int { light = 0, dark = 1, raised = 2, lowered = 3 };

// The colour of a label's text as the program set it.
QColor QYTextColor(const QLabel* label);
void QYSetTextColor(QLabel* label, const QColor& color);

// A one-line label that keeps its whole text (text()) and draws what fits
// of it, cut at the end with "…".
class QYElidingLabel : public QLabel {
public:
    explicit QYElidingLabel(QWidget* parent = nullptr);
    // What is drawn at the label's present width.
    QString displayedText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An image view: shows a platform image or a named bundle image, scaled.
class QYImageView : public QLabel {
public:
    // How the image fills the view.
    enum class Scaling : int { proportionallyDown = 0, axesIndependently = 1, none = 2, proportionallyUpOrDown = 3 };

    explicit QYImageView(QWidget* parent = nullptr);

    platform::ImageRef image() const { return image_; }
    void setImage(platform::ImageRef image);
    // The name of the bundle image shown ("" when the image is not a named one).
    QString imageName() const { return imageName_; }
    void setNamedImage(const QString& name);
    Scaling imageScaling() const { return scaling_; }
    void setImageScaling(Scaling scaling);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    platform::ImageRef image_;
    QString imageName_;
    QPixmap pixmap_;
    Scaling scaling_ = Scaling::proportionallyDown;
};

// The program's windows post this on the default notification centre, with
// the window (not owned) as object, just before they close.
struct QYWindowNotifications {
    static inline const std::string willClose = "QYWindow:willClose";
};

// The group switcher's notification names, held here so that the views and
// the editor below the switcher can observe them; the switcher's controller
// takes this holder as its notifications' base.
struct QYSwitchGroupsWindowControllerNames {
    // A switcher panel is about to appear (no object).
    static inline const std::string switcherWillAppear = "QYSwitchGroupsWindowController:switcherWillAppear";
    // A group tile was clicked (no object).
    static inline const std::string groupSelected = "QYSwitchGroupsWindowController:groupSelected";
};
