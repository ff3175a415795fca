#pragma once
// A multi-line, editable text area. Appends in a long loop reach the view in large
// pieces; Text always returns everything appended so far. Lines wrap at the area's width;
// only what shows is laid out, so a very long line costs what is on screen.

#include "Control.h"
#include <functional>
#include <memory>

class TextArea : public RectControl {
public:
    TextArea();
    ~TextArea() override;

    String Text() const;
    void SetText(const String& t);
    void AppendText(const String& t);

    void SetReadOnly(bool on);
    void SetTextColor(Color c);
    void SetBackColor(Color c);

    // The text changed (by the user or the program).
    std::function<void()> TextChange;

    // Hands appended text to the view now.
    void _Flush();
    QWidget* _Editor() const;

protected:
    QList<QWidget*> _MouseTargets() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
