#pragma once
// The accessibility vocabulary the agent speaks above the seam: every role, subrole, attribute,
// action and notification name it reads, compares or asks for, once each. A typo in one of them
// is a compile error here, where a literal would quietly make a guard weaker (a subrole that is
// never matched lets a password field through). The backends translate their own platforms'
// names to and from these; the macOS names are the platform's own.

namespace tulma::ax {

inline constexpr const char* Application = "AXApplication";
inline constexpr const char* ApplicationAlertDialog = "AXApplicationAlertDialog";
inline constexpr const char* ApplicationDialog = "AXApplicationDialog";
inline constexpr const char* Button = "AXButton";
inline constexpr const char* Cell = "AXCell";
inline constexpr const char* CheckBox = "AXCheckBox";
inline constexpr const char* Children = "AXChildren";
inline constexpr const char* ColorWell = "AXColorWell";
inline constexpr const char* ComboBox = "AXComboBox";
inline constexpr const char* DateField = "AXDateField";
inline constexpr const char* DefaultButton = "AXDefaultButton";
inline constexpr const char* Description = "AXDescription";
inline constexpr const char* Dialog = "AXDialog";
inline constexpr const char* DisclosureTriangle = "AXDisclosureTriangle";
inline constexpr const char* Enabled = "AXEnabled";
inline constexpr const char* EnhancedUserInterface = "AXEnhancedUserInterface";
inline constexpr const char* Expanded = "AXExpanded";
inline constexpr const char* Focused = "AXFocused";
inline constexpr const char* FocusedApplication = "AXFocusedApplication";
inline constexpr const char* FocusedUIElement = "AXFocusedUIElement";
inline constexpr const char* FocusedWindow = "AXFocusedWindow";
inline constexpr const char* Frontmost = "AXFrontmost";
inline constexpr const char* Heading = "AXHeading";
inline constexpr const char* Image = "AXImage";
inline constexpr const char* Incrementor = "AXIncrementor";
inline constexpr const char* Link = "AXLink";
inline constexpr const char* List = "AXList";
inline constexpr const char* Main = "AXMain";
inline constexpr const char* MainWindow = "AXMainWindow";
inline constexpr const char* ManualAccessibility = "AXManualAccessibility";
inline constexpr const char* Menu = "AXMenu";
inline constexpr const char* MenuBar = "AXMenuBar";
inline constexpr const char* MenuBarItem = "AXMenuBarItem";
inline constexpr const char* MenuButton = "AXMenuButton";
inline constexpr const char* MenuItem = "AXMenuItem";
inline constexpr const char* Minimized = "AXMinimized";
inline constexpr const char* Modal = "AXModal";
inline constexpr const char* Outline = "AXOutline";
inline constexpr const char* Parent = "AXParent";
inline constexpr const char* PlaceholderValue = "AXPlaceholderValue";
inline constexpr const char* PopUpButton = "AXPopUpButton";
inline constexpr const char* Position = "AXPosition";
inline constexpr const char* Press = "AXPress";
inline constexpr const char* RadioButton = "AXRadioButton";
inline constexpr const char* Raise = "AXRaise";
inline constexpr const char* Role = "AXRole";
inline constexpr const char* ScrollArea = "AXScrollArea";
inline constexpr const char* SearchField = "AXSearchField";
inline constexpr const char* SecureTextField = "AXSecureTextField";
inline constexpr const char* SegmentedControl = "AXSegmentedControl";
inline constexpr const char* Selected = "AXSelected";
inline constexpr const char* Sheet = "AXSheet";
inline constexpr const char* Size = "AXSize";
inline constexpr const char* Slider = "AXSlider";
inline constexpr const char* StaticText = "AXStaticText";
inline constexpr const char* Stepper = "AXStepper";
inline constexpr const char* Subrole = "AXSubrole";
inline constexpr const char* SystemDialog = "AXSystemDialog";
inline constexpr const char* Tab = "AXTab";
inline constexpr const char* Table = "AXTable";
inline constexpr const char* TextArea = "AXTextArea";
inline constexpr const char* TextField = "AXTextField";
inline constexpr const char* Title = "AXTitle";
inline constexpr const char* TitleUIElement = "AXTitleUIElement";
inline constexpr const char* Unknown = "AXUnknown";
inline constexpr const char* Value = "AXValue";
inline constexpr const char* WebArea = "AXWebArea";
inline constexpr const char* Window = "AXWindow";
inline constexpr const char* Windows = "AXWindows";

}  // namespace tulma::ax
