/*
 * Builds the accessibility name strings by expanding lists that each apply a macro X to their case
 * names, one after another. Further down, one constant-making macro is handed to each list inside
 * the namespace for its kind, so an entry becomes a constant there. The lists stay defined after
 * the header ends, so including code can expand them again with an X of its own; only the
 * constant-making macro is undefined. An entry added to a list thus reaches each expansion of that
 * list at the next build.
 */
#pragma once
// The vocabulary of the accessibility interface, one table for every layer:
// the notification, role, subrole, attribute and action names. Every name's
// text is "AX" followed by its case name, letter for letter; the tables
// below are the one source of the names, their order and their texts (the
// accessibility bridge makes its typed enumerations from them too). Code
// names them by constant, never by a spelled-out text:
//   ax::attribute::kPosition == "AXPosition", ax::notification::kWindowMoved,
//   ax::role::kWindow, ax::subrole::kStandardWindow, ax::action::kRaise.

// clang-format off
#define QY_AX_NOTIFICATION_CASES(X) \
    X(MainWindowChanged) X(FocusedWindowChanged) X(FocusedUIElementChanged) X(ApplicationActivated) \
    X(ApplicationDeactivated) X(ApplicationHidden) X(ApplicationShown) X(WindowCreated) X(WindowMoved) \
    X(WindowResized) X(WindowMiniaturized) X(WindowDeminiaturized) X(DrawerCreated) X(SheetCreated) \
    X(UIElementDestroyed) X(ValueChanged) X(TitleChanged) X(Resized) X(Moved) X(Created) X(LayoutChanged) \
    X(HelpTagCreated) X(SelectedTextChanged) X(RowCountChanged) X(SelectedChildrenChanged) \
    X(SelectedRowsChanged) X(SelectedColumnsChanged) X(RowExpanded) X(RowCollapsed) X(SelectedCellsChanged) \
    X(UnitsChanged) X(SelectedChildrenMoved) X(AnnouncementRequested)

// Entries stand side by side without separators, so X itself must supply what its expansion needs,
// such as a semicolon after a declaration or a comma after an enumerator. Position matters as
// well: an expansion that numbers the cases from 0 gives Unknown 0 and Button 1, and a case
// inserted between them moves each later one up by one.
#define QY_AX_ROLE_CASES(X) \
    X(Unknown) X(Button) X(RadioButton) X(CheckBox) X(Slider) X(TabGroup) X(TextField) X(StaticText) \
    X(TextArea) X(ScrollArea) X(PopUpButton) X(MenuButton) X(Table) X(Application) X(Group) X(RadioGroup) \
    X(List) X(ScrollBar) X(ValueIndicator) X(Image) X(MenuBar) X(Menu) X(MenuItem) X(Column) X(Row) \
    X(Toolbar) X(BusyIndicator) X(ProgressIndicator) X(Window) X(Drawer) X(SystemWide) X(Outline) \
    X(Incrementor) X(Browser) X(ComboBox) X(SplitGroup) X(Splitter) X(ColorWell) X(GrowArea) X(Sheet) \
    X(HelpTag) X(Matte) X(Ruler) X(RulerMarker) X(Link) X(DisclosureTriangle) X(Grid) X(RelevanceIndicator) \
    X(LevelIndicator) X(Cell) X(Popover) X(LayoutArea) X(LayoutItem) X(Handle)

// Some cases occur in other lists too: Unknown is also a role, CloseButton also an attribute. The
// separate namespaces make that possible, but role::kUnknown and subrole::kUnknown are both
// "AXUnknown", so the text alone does not tell the kind. Within one list a repeated case would
// define the same constant twice and not compile.
#define QY_AX_SUBROLE_CASES(X) \
    X(Unknown) X(CloseButton) X(ZoomButton) X(MinimizeButton) X(ToolbarButton) X(TableRow) X(OutlineRow) \
    X(SecureTextField) X(StandardWindow) X(Dialog) X(SystemDialog) X(FloatingWindow) X(SystemFloatingWindow) \
    X(IncrementArrow) X(DecrementArrow) X(IncrementPage) X(DecrementPage) X(SearchField) X(TextAttachment) \
    X(TextLink) X(Timeline) X(SortButton) X(RatingIndicator) X(ContentList) X(DefinitionList) \
    X(FullScreenButton) X(Toggle) X(Switch) X(DescriptionList)

// The whole list is one logical line: each line but the last must end in a backslash with nothing
// after it. A // comment inside would swallow the entries that follow, because lines are joined
// before comments are removed.
#define QY_AX_ATTRIBUTE_CASES(X) \
    X(Role) X(RoleDescription) X(Subrole) X(Help) X(Value) X(MinValue) X(MaxValue) X(Enabled) X(Focused) \
    X(Parent) X(Children) X(Window) X(TopLevelUIElement) X(SelectedChildren) X(VisibleChildren) X(Position) \
    X(Size) X(Frame) X(Contents) X(Title) X(Description) X(ShownMenu) X(ValueDescription) \
    X(SharedFocusElements) X(PreviousContents) X(NextContents) X(Header) X(Edited) X(Tabs) \
    X(HorizontalScrollBar) X(VerticalScrollBar) X(OverflowButton) X(IncrementButton) X(DecrementButton) \
    X(Filename) X(Expanded) X(Selected) X(Splitters) X(Document) X(ActivationPoint) X(URL) X(Index) \
    X(RowCount) X(ColumnCount) X(OrderedByRow) X(WarningValue) X(CriticalValue) X(PlaceholderValue) \
    X(ContainsProtectedContent) X(AlternateUIVisible) X(TitleUIElement) X(ServesAsTitleForUIElements) \
    X(LinkedUIElements) X(SelectedText) X(SelectedTextRange) X(NumberOfCharacters) X(VisibleCharacterRange) \
    X(SharedTextUIElements) X(SharedCharacterRange) X(InsertionPointLineNumber) X(SelectedTextRanges) \
    X(TextInputMarkedRange) X(LineForIndexParameterized) X(RangeForLineParameterized) \
    X(StringForRangeParameterized) X(RangeForPositionParameterized) X(RangeForIndexParameterized) \
    X(BoundsForRangeParameterized) X(RTFForRangeParameterized) X(StyleRangeForIndexParameterized) \
    X(AttributedStringForRangeParameterized) X(FontText) X(ForegroundColorText) X(BackgroundColorText) \
    X(UnderlineColorText) X(StrikethroughColorText) X(UnderlineText) X(SuperscriptText) X(StrikethroughText) \
    X(ShadowText) X(AttachmentText) X(LinkText) X(AutocorrectedText) X(ListItemPrefixText) \
    X(ListItemIndexText) X(ListItemLevelText) X(MisspelledText) X(MarkedMisspelledText) X(Main) X(Minimized) \
    X(CloseButton) X(ZoomButton) X(MinimizeButton) X(ToolbarButton) X(Proxy) X(GrowArea) X(Modal) \
    X(DefaultButton) X(CancelButton) X(FullScreenButton) X(FullScreen) X(MenuBar) X(Windows) X(Frontmost) \
    X(Hidden) X(MainWindow) X(FocusedWindow) X(FocusedUIElement) X(ExtrasMenuBar) X(EnhancedUserInterface) \
    X(Orientation) X(ColumnTitles) X(SearchButton) X(SearchMenu) X(ClearButton) X(Rows) X(VisibleRows) \
    X(SelectedRows) X(Columns) X(VisibleColumns) X(SelectedColumns) X(SortDirection) X(SelectedCells) \
    X(VisibleCells) X(RowHeaderUIElements) X(ColumnHeaderUIElements) X(CellForColumnAndRowParameterized) \
    X(RowIndexRange) X(ColumnIndexRange) X(HorizontalUnits) X(VerticalUnits) X(HorizontalUnitDescription) \
    X(VerticalUnitDescription) X(LayoutPointForScreenPointParameterized) \
    X(LayoutSizeForScreenSizeParameterized) X(ScreenPointForLayoutPointParameterized) \
    X(ScreenSizeForLayoutSizeParameterized) X(Handles) X(Disclosing) X(DisclosedRows) X(DisclosedByRow) \
    X(DisclosureLevel) X(AllowedValues) X(LabelUIElements) X(LabelValue) X(MatteHole) \
    X(MatteContentUIElement) X(MarkerUIElements) X(MarkerValues) X(MarkerGroupUIElement) X(Units) \
    X(UnitDescription) X(MarkerType) X(MarkerTypeDescription) X(Identifier)

#define QY_AX_ACTION_CASES(X) \
    X(Press) X(Increment) X(Decrement) X(Confirm) X(Pick) X(Cancel) X(Raise) X(ShowMenu) X(Delete) \
    X(ShowAlternateUI) X(ShowDefaultUI)
// clang-format on

// Attributes the platform answers that are no case of the bridge's
// enumeration (the system-wide element's).
#define QY_AX_PLATFORM_ATTRIBUTE_CASES(X) X(FocusedApplication)

namespace platform::ax {

// For WindowMoved this gives kWindowMoved[] = "AXWindowMoved", the two adjacent literals being
// joined into one. Since # and ## use the argument unexpanded, a macro that happens to share a
// case's name does not alter the text here. The constants are arrays, so sizeof counts the final
// NUL (8 for "AXRaise"), and == between two raw pointers compares addresses, not letters.
#define QY_AX_NAME_CONSTANT(name) inline constexpr char k##name[] = "AX" #name;
namespace notification {
QY_AX_NOTIFICATION_CASES(QY_AX_NAME_CONSTANT)
}
namespace role {
QY_AX_ROLE_CASES(QY_AX_NAME_CONSTANT)
}
namespace subrole {
QY_AX_SUBROLE_CASES(QY_AX_NAME_CONSTANT)
}
namespace attribute {
// Two lists fill this namespace, so a name may stand in only one of them. Code that expands just
// the first list does not see kFocusedApplication.
QY_AX_ATTRIBUTE_CASES(QY_AX_NAME_CONSTANT)
QY_AX_PLATFORM_ATTRIBUTE_CASES(QY_AX_NAME_CONSTANT)
}
namespace action {
QY_AX_ACTION_CASES(QY_AX_NAME_CONSTANT)
}
#undef QY_AX_NAME_CONSTANT

}  // namespace platform::ax
