// Help tags: what the tooltip shows and what a screen reader reads is the tag itself,
// character for character, whatever it holds.
#include "TestSupport.h"

#include "Controls.h"

#include <QAccessible>
#include <QTextDocument>
#include <QWidget>

namespace {

// The text a tooltip shows: Qt renders a tip that looks like markup as rich text.
QString Shown(const QString& toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument doc;
    doc.setHtml(toolTip);
    return doc.toPlainText();
}

QString Description(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Description) : QString("(no interface)");
}

TEST(HelpTags, ShowAndReadAsTheyAreOnAButtonAndAField)
{
    const QString tags[] = {
        "Click to export the result as a text file",
        "<b>bold</b> & more",
        "one<br>two",
        "<img src=\"/tmp/picture.png\">",
        "two  spaces   and three",
        "x < y && y > z",
        "first line\nsecond line",
    };
    PushButton button;
    TextField field;
    for (RectControl* control : {static_cast<RectControl*>(&button), static_cast<RectControl*>(&field)}) {
        for (const QString& tag : tags) {
            SCOPED_TRACE(tag.toStdString());
            control->SetHelpTag(tag);
            QWidget* w = control->_Widget();
            EXPECT_EQ(Shown(w->toolTip()), tag);
            EXPECT_EQ(Description(w), tag);
            // A tag Qt would not take for markup goes to the tooltip untouched.
            if (!Qt::mightBeRichText(tag)) {
                EXPECT_EQ(w->toolTip(), tag);
            }
        }
        control->SetHelpTag("");
        EXPECT_EQ(control->_Widget()->toolTip(), "");
        EXPECT_EQ(Description(control->_Widget()), "");
    }
}

}  // namespace
