#pragma once
// The small controls: buttons, labels, text fields, group boxes, check boxes, radio
// buttons and canvases.

#include "Control.h"
#include "FolderItem.h"
#include "Picture.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QCheckBox;
class QGroupBox;

class PushButton : public RectControl {
public:
    PushButton();
    String Caption() const;
    void SetCaption(const String& c);
    void SetDefault(bool on);
    // Escape in the button's window presses it.
    void SetCancel(bool on);
    // Clicks the button as the user would (the Action event follows when it is enabled).
    void Push();
    std::function<void()> Action;
};

// Alignments: 0 default (left), 1 left, 2 centre, 3 right.
class StaticText : public RectControl {
public:
    StaticText();
    String Text() const;
    void SetText(const String& t);
    Color TextColor() const { return color_; }
    void SetTextColor(Color c);
    void SetTextAlign(Int32 align);
    void SetMultiline(bool on);

private:
    QLabel* label() const;
    Color color_ = RGB(0, 0, 0);
};

class TextField : public RectControl {
public:
    TextField();
    String Text() const;
    void SetText(const String& t);
    Color TextColor() const { return color_; }
    void SetTextColor(Color c);
    void SetBackColor(Color c);
    void SetAlignment(Int32 align);
    void SetBorder(bool on);
    void SetReadOnly(bool on);
    void SetPassword(bool on);
    void SetLimitText(Int32 n);
    void SetCueText(const String& t);
    // The selection or the insertion point changed (typing moves it, and so does setting the text).
    std::function<void()> SelChange;
    // The text changed.
    std::function<void()> TextChange;
    QLineEdit* _LineEdit() const;

private:
    Color color_ = RGB(0, 0, 0);
};

class GroupBox : public RectControl {
public:
    GroupBox();
    String Caption() const;
    void SetCaption(const String& c);
};

class CheckBox : public RectControl {
public:
    CheckBox();
    String Caption() const;
    void SetCaption(const String& c);
    bool Value() const;
    void SetValue(bool on);
    std::function<void()> Action;
};

class RadioButton : public RectControl {
public:
    RadioButton();
    String Caption() const;
    void SetCaption(const String& c);
    bool Value() const;
    void SetValue(bool on);
    // Radio buttons that share a parent exclude each other.
    std::function<void()> Action;
    QRadioButton* _Button() const;
};

// What was dropped: the dropped files, the current one first.
class DragItem {
public:
    explicit DragItem(QList<FolderItemPtr> items) : items_(std::move(items)) {}
    // The file of the current (first) item; nil when the item carries no file.
    FolderItemPtr FolderItem() const { return items_.isEmpty() ? nullptr : items_.first(); }
    Int32 Count() const { return Int32(items_.size()); }

private:
    QList<FolderItemPtr> items_;
};

// The label on a field's left that names it (nil when none), and the captioned group box
// whose frame holds a control (nil when none), whichever parent either has.
const StaticText* _LabelOf(const TextField& field);
const GroupBox* _GroupOf(const RectControl& control);
// Labels, links and fields as assistive tools see them (Controls.cpp).
void _InstallControlAccessibility();

class Canvas : public RectControl {
public:
    Canvas();
    PicturePtr Backdrop() const { return backdrop_; }
    // Drawn at the top left corner, in its own size.
    void SetBackdrop(const PicturePtr& p);
    void SetEraseBackground(bool on);
    // Files of an accepted type were dropped; the action code is the drop's (1 copy).
    std::function<void(DragItem& item, Int32 action)> DropObject;
    void _DropFiles(const QList<QByteArray>& paths) override;

private:
    void _UpdateErase();
    PicturePtr backdrop_;
    bool erase_ = false;
};
