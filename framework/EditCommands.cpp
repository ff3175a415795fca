/*
 * Maps Edit menu item names to edit actions on the focused widget, which must be a QLineEdit or a
 * PlainTextView. _EnableEditItems asks canEdit for each Edit item in a menu tree, and
 * _DoEditCommand runs the named action through doEdit. Both look up the focus at the moment they
 * are called, so with any other widget focused every Edit item is disabled and commands do
 * nothing.
 */
#include "EditCommands.h"

#include "Menus.h"
#include "PlainTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>

namespace {
enum class EditCommand { None, Undo, Redo, Cut, Copy, Paste, Clear, SelectAll };

EditCommand editCommand(const String& name)
{
    // Built once on first call; item names must match these keys exactly, case included.
    static const QMap<String, EditCommand> names = {
        {"EditUndo", EditCommand::Undo},   {"EditRedo", EditCommand::Redo},   {"EditCut", EditCommand::Cut},
        {"EditCopy", EditCommand::Copy},   {"EditPaste", EditCommand::Paste}, {"EditClear", EditCommand::Clear},
        {"EditSelectAll", EditCommand::SelectAll}};
    // Unknown names map to None, which callers treat as "not an Edit command".
    return names.value(name, EditCommand::None);
}

bool clipboardHasText()
{
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasText();
}

bool canEdit(EditCommand c)
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* e = qobject_cast<QLineEdit*>(focus)) {
        switch (c) {
        case EditCommand::Undo: return e->isUndoAvailable();
        case EditCommand::Redo: return e->isRedoAvailable();
        case EditCommand::Cut:
        // Cut and Clear both need a selection and an editable field.
        case EditCommand::Clear: return e->hasSelectedText() && !e->isReadOnly();
        // Copy is refused unless the echo mode is Normal, so text in password or no-echo fields
        // cannot be copied out.
        case EditCommand::Copy: return e->hasSelectedText() && e->echoMode() == QLineEdit::Normal;
        case EditCommand::Paste: return !e->isReadOnly() && clipboardHasText();
        case EditCommand::SelectAll: return !e->text().isEmpty();
        case EditCommand::None: break;
        }
    } else if (auto* t = qobject_cast<PlainTextView*>(focus)) {
        const bool selection = t->hasSelection();
        switch (c) {
        // Unlike the line field, the text view also disables Undo and Redo while it is read-only.
        case EditCommand::Undo: return t->isUndoAvailable() && !t->isReadOnly();
        case EditCommand::Redo: return t->isRedoAvailable() && !t->isReadOnly();
        case EditCommand::Cut:
        case EditCommand::Clear: return selection && !t->isReadOnly();
        case EditCommand::Copy: return selection;
        case EditCommand::Paste: return t->canPaste();
        case EditCommand::SelectAll: return !t->isEmpty();
        case EditCommand::None: break;
        }
    }
    // No focus, or a focused widget of another kind, disables the command.
    return false;
}

// The line field and the text area answer the same commands but for Clear.
template <class Editor, class Clear>
void applyEdit(Editor* e, EditCommand c, Clear clear)
{
    switch (c) {
    case EditCommand::Undo: e->undo(); break;
    case EditCommand::Redo: e->redo(); break;
    case EditCommand::Cut: e->cut(); break;
    case EditCommand::Copy: e->copy(); break;
    case EditCommand::Paste: e->paste(); break;
    case EditCommand::Clear: clear(); break;
    case EditCommand::SelectAll: e->selectAll(); break;
    case EditCommand::None: break;
    }
}

void doEdit(EditCommand c)
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* e = qobject_cast<QLineEdit*>(focus))
        applyEdit(e, c, [e] { e->del(); });
    else if (auto* t = qobject_cast<PlainTextView*>(focus))
        applyEdit(t, c, [t] { t->removeSelectedText(); });
}

}

bool _DoEditCommand(const String& itemName)
{
    const EditCommand cmd = editCommand(itemName);
    if (cmd == EditCommand::None)
        return false;
    // Returns true for any Edit name, even when the focused widget is no editor and nothing
    // happens.
    doEdit(cmd);
    return true;
}

void _EnableEditItems(MenuItem* m)
{
    // Recurses into every child, so Edit items in nested submenus are handled; items that are not
    // Edit commands keep their enabled state.
    for (Int32 i = 0; i < m->Count(); ++i) {
        MenuItemPtr c = m->Item(i);
        if (EditCommand cmd = editCommand(c->Name()); cmd != EditCommand::None)
            c->SetEnabled(canEdit(cmd));
        _EnableEditItems(c.get());
    }
}
