// The application row cell (status icon, title colour) and the selectable
// cell (tri-state checkbox, order of model change and delegate call).

#include <gtest/gtest.h>

#include "support/CaseName.h"
#include "views/QYSelectableTableCellView.h"
#include "views/ViewsTest.h"

namespace {

// Feeds hand-set models to the application row cell and to its variant with a checkbox, and checks
// what they show and whom they tell first. The flags of a Row are plain fields, so a test changes
// them directly and the cell learns of it through setModel or updateUI. Delegate holds the same
// Row as the cell and notes the checkbox and the model's choice at the moment of each call. Those
// notes tell the two paths apart: inverseSelectedState writes the model before the call, a click
// on the checkbox after it.
struct Row : QYSelectableTableCellModel {
    std::string title = "Row";
    bool missing = false, documentTypes = false, removable = false, partially = false, chosen = false;
    std::optional<std::string> filePath;
    std::string name() const override { return title; }
    platform::ImageRef icon() const override { return nullptr; }
    bool isMissing() const override { return missing; }
    bool hasDocumentTypes() const override { return documentTypes; }
    bool isRemovable() const override { return removable; }
    std::optional<std::string> path() const override { return filePath; }
    bool selected() const override { return chosen; }
    void setSelected(bool s) override { chosen = s; }
    bool isPartiallySelected() const override { return partially; }
};

// A model without the selection part, for the case where a selectable cell is given something that
// cannot be selected.
struct PlainRow : QYApplicationTableCellModel {
    std::string name() const override { return "Plain"; }
    platform::ImageRef icon() const override { return nullptr; }
    bool isMissing() const override { return false; }
    bool hasDocumentTypes() const override { return false; }
    bool isRemovable() const override { return false; }
    std::optional<std::string> path() const override { return std::nullopt; }
};

// Records each call with what the cell and its model showed at that moment.
struct Delegate : QYSelectableTableCellViewDelegate {
    // The values are copied at the time of the call. Reading the cell or the row after the action
    // would show the final state and hide the order of the steps.
    struct Call {
        std::string what;
        QYControlState checkbox;
        bool modelSelected;
    };
    // Must be set before the cell can call, since both callbacks dereference it, and must be the
    // cell's own model, or modelSelected says nothing about the order.
    std::shared_ptr<Row> row;
    std::vector<Call> calls;
    void tableCellCheckboxStateChanged(QYSelectableTableCellView* cell) override {
        calls.push_back({"changed", cell->checkboxState(), row->chosen});
    }
    void tableCellDeleteButtonPressed(QYSelectableTableCellView* cell) override {
        calls.push_back({"delete", cell->checkboxState(), row->chosen});
    }
};

}  // namespace

class TableCellViewsTest : public qytest::ViewsTest {};

namespace {

struct StatusIconCase {
    const char* name;
    bool missing, documentTypes;
    double width;  // of the status icon; its height is 16
    QString toolTip, image;
};

class TableCellStatusIconTest : public TableCellViewsTest, public ::testing::WithParamInterface<StatusIconCase> {};

TEST_P(TableCellStatusIconTest, FollowsTheModel) {
    const StatusIconCase& c = GetParam();
    QYApplicationTableCellView cell;
    cell.awakeFromNib();
    auto row = std::make_shared<Row>();
    row->title = "Editor";
    row->missing = c.missing;
    row->documentTypes = c.documentTypes;
    cell.setModel(row);
    EXPECT_EQ(cell.textField->text(), "Editor");
    EXPECT_EQ(cell.warningIconWidthConstraint->constant(), c.width);
    EXPECT_EQ(cell.warningIcon->toolTip(), c.toolTip);
    EXPECT_EQ(cell.warningIcon->imageName(), c.image);
    EXPECT_DOUBLE_EQ(QYAlphaValue(cell.warningIcon), 0.5);

    // A later row with neither collapses the icon but leaves its image.
    cell.setModel(std::make_shared<Row>());
    EXPECT_EQ(cell.warningIconWidthConstraint->constant(), 0);
    EXPECT_EQ(cell.warningIcon->imageName(), c.image);
    // No model at all is allowed and clears the title as well.
    cell.setModel(nullptr);
    EXPECT_EQ(cell.textField->text(), "");
    EXPECT_EQ(cell.warningIconWidthConstraint->constant(), 0);
}

// A missing application wins over document types: the first case sets both flags and expects the
// info image and its text, not the arrow. A row with neither flag needs no case here, because the
// test body goes on to one each time.
INSTANTIATE_TEST_SUITE_P(
    Rows, TableCellStatusIconTest,
    ::testing::Values(
        StatusIconCase{"MissingWithDocumentTypes", true, true, 16, "Can't locate application file", "alert_icon_info"},
        StatusIconCase{"Missing", true, false, 16, "Can't locate application file", "alert_icon_info"},
        StatusIconCase{"DocumentTypes", false, true, 16, "Show more..", "arrow"}),
    qytest::CaseName());

}  // namespace

TEST_F(TableCellViewsTest, HiddenStatusIconStaysHiddenAndMissingOutletGivesZeroWidth) {
    QYApplicationTableCellView cell;
    // Set before the model arrives, to show that setModel does not bring the icon back. The width
    // still becomes 16, so hiding the icon does not free its room.
    cell.setIsWarningIconHidden(true);
    auto missing = std::make_shared<Row>();
    missing->missing = true;
    cell.setModel(missing);
    EXPECT_TRUE(cell.warningIcon->isHidden());
    EXPECT_EQ(cell.warningIconWidthConstraint->constant(), 16);

    QYApplicationTableCellView bare;
    // The cell has to cope without the icon view: the same missing application that gave a width
    // of 16 above gives 0 here.
    bare.warningIcon = nullptr;
    bare.setModel(missing);
    EXPECT_EQ(bare.warningIconWidthConstraint->constant(), 0);
}

TEST_F(TableCellViewsTest, TitleColourFollowsTheBackgroundStyle) {
    QYApplicationTableCellView cell;
    cell.setBackgroundStyle(QYBackgroundStyle::dark);
    EXPECT_EQ(QYTextColor(cell.textField), QColor(Qt::white));
    cell.setBackgroundStyle(QYBackgroundStyle::light);
    EXPECT_EQ(QYTextColor(cell.textField), QColor::fromRgbF(0, 0, 0, 0.75));
    // A new model does not touch the colour.
    cell.setBackgroundStyle(QYBackgroundStyle::raised);
    cell.setModel(std::make_shared<Row>());
    EXPECT_EQ(QYTextColor(cell.textField), QColor(Qt::white));
}

namespace {

// Mixed needs all three flags: selected, documentTypes and partially. In the first case partially
// is set without document types, and the checkbox is plainly on.
struct CheckboxCase {
    const char* name;
    bool selected, documentTypes, partially;
    QYControlState shown;
};

class TableCellCheckboxTest : public TableCellViewsTest, public ::testing::WithParamInterface<CheckboxCase> {};

TEST_P(TableCellCheckboxTest, SelectableCellShowsOnOffAndMixed) {
    const CheckboxCase& c = GetParam();
    QYSelectableTableCellView cell;
    auto row = std::make_shared<Row>();
    row->chosen = c.selected;
    row->documentTypes = c.documentTypes;
    row->partially = c.partially;
    // The flags are filled in before this call, as the cell reads them when it takes the model.
    cell.setModel(row);
    EXPECT_EQ(cell.checkboxState(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Rows, TableCellCheckboxTest,
                         ::testing::Values(CheckboxCase{"NoDocumentTypesNeverMixed", true, false, true,
                                                        QYControlState::on},
                                           CheckboxCase{"Off", false, false, false, QYControlState::off},
                                           CheckboxCase{"On", true, true, false, QYControlState::on},
                                           CheckboxCase{"Mixed", true, true, true, QYControlState::mixed}),
                         qytest::CaseName());

}  // namespace

TEST_F(TableCellViewsTest, RowClickChangesTheModelBeforeTellingTheDelegate) {
    QYSelectableTableCellView cell;
    Delegate delegate;
    delegate.row = std::make_shared<Row>();
    delegate.row->chosen = true;
    delegate.row->documentTypes = true;
    delegate.row->partially = true;
    // The cell holds a plain pointer to a delegate on the test's stack.
    cell.delegate = &delegate;
    cell.setModel(delegate.row);
    ASSERT_EQ(cell.checkboxState(), QYControlState::mixed);

    // The cell is not told of this change, so its checkbox still shows mixed when the inversion
    // starts. From mixed the step goes to on, not to off, and the row stays chosen.
    delegate.row->partially = false;
    cell.inverseSelectedState();  // mixed -> on
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].checkbox, QYControlState::on);
    EXPECT_TRUE(delegate.calls[0].modelSelected);
    cell.inverseSelectedState();  // on -> off
    EXPECT_FALSE(delegate.row->chosen);
    // This call proves the order. The row was chosen until the inversion, so false at the time of
    // the call means that the model had already changed. The first call could not show it, as the
    // row was chosen both before and after.
    EXPECT_FALSE(delegate.calls[1].modelSelected);
}

TEST_F(TableCellViewsTest, CheckboxClickTellsTheDelegateBeforeTheModelChanges) {
    QYSelectableTableCellView cell;
    Delegate delegate;
    delegate.row = std::make_shared<Row>();
    cell.delegate = &delegate;
    cell.setModel(delegate.row);

    cell.clickCheckbox();  // off -> on
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].checkbox, QYControlState::on);
    // The checkbox is already on while the model still says false. A delegate that needs the new
    // choice during this call has to read it from the checkbox.
    EXPECT_FALSE(delegate.calls[0].modelSelected);
    EXPECT_TRUE(delegate.row->chosen);

    // A click that leaves the checkbox mixed (mixed state still allowed
    // from an earlier row) counts as a choice.
    cell.setModel(delegate.row);
    // Puts the cell back to off after the first click; updateUI carries the changed field to the
    // checkbox.
    delegate.row->chosen = false;
    cell.updateUI();
    // A tri-state checkbox in Qt goes from unchecked to partially checked and then to checked, so
    // one click from off lands on mixed. The row has no document types, so once it is chosen the
    // cell shows on and switches the third state off again.
    cell.checkbox->setTristate(true);
    cell.clickCheckbox();  // off -> mixed
    EXPECT_TRUE(delegate.row->chosen);
    EXPECT_EQ(cell.checkboxState(), QYControlState::on);
    EXPECT_FALSE(cell.checkbox->isTristate());

    // A real click through Qt reaches the same action.
    cell.checkbox->click();
    EXPECT_FALSE(delegate.row->chosen);
    // Three clicks, three calls: the refresh that turned mixed into on did not reach the delegate
    // as a change of its own.
    EXPECT_EQ(delegate.calls.size(), 3u);
}

TEST_F(TableCellViewsTest, SelectableModelToolTipDeleteButtonAndNonSelectableModels) {
    QYSelectableTableCellView cell;
    cell.awakeFromNib();
    Delegate delegate;
    delegate.row = std::make_shared<Row>();
    delegate.row->filePath = "/home/u/a.txt";
    cell.delegate = &delegate;
    cell.setModel(delegate.row);
    EXPECT_EQ(cell.toolTip(), "/home/u/a.txt");
    EXPECT_TRUE(cell.deleteButton->isHidden());
    EXPECT_DOUBLE_EQ(QYAlphaValue(cell.deleteButton), 0.7);

    delegate.row->removable = true;
    delegate.row->filePath.reset();
    // Changes to the row show up after this call. The path is now unset, which has to clear the
    // old tooltip and not leave it standing.
    cell.updateUI();
    EXPECT_FALSE(cell.deleteButton->isHidden());
    EXPECT_EQ(cell.toolTip(), "");
    cell.deleteButton->click();
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].what, "delete");

    // A plain model is shown, but the selectable one stays the cell's model.
    cell.setModel(std::make_shared<PlainRow>());
    EXPECT_EQ(cell.textField->text(), "Plain");
    EXPECT_EQ(cell.model(), delegate.row);

    // Without a delegate the model still follows.
    cell.delegate = nullptr;
    // The inversion acts on the row the cell kept, not on the plain one shown last, and takes it
    // from not chosen to chosen.
    cell.inverseSelectedState();
    EXPECT_TRUE(delegate.row->chosen);
}
