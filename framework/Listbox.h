#pragma once
// A one-column list of text rows. Rows added in a long loop reach the view in batches,
// so a million rows stay fast; ListCount and Cell always see every row added.

#include "Control.h"
#include <functional>
#include <memory>

class QAbstractItemView;

class Listbox : public RectControl {
public:
    Listbox();
    ~Listbox() override;

    // The most of a row the view shows; Cell always gives the whole row.
    static constexpr qsizetype kShownCharacters = 4000;

    void AddRow(const String& text);
    String Cell(Int32 row, Int32 column) const;  // "" outside the rows
    Int32 ListCount() const;
    // The selected row, -1 when none.
    Int32 ListIndex() const;
    void SetListIndex(Int32 row);
    void RemoveRow(Int32 row);  // a row outside the list is ignored
    void DeleteAllRows();

    // The rows changed (added, removed) or the selection changed.
    std::function<void()> Change;

    QAbstractItemView* _View() const;
    // Hands rows added since the last flush to the view now.
    void _Flush();

protected:
    QList<QWidget*> _MouseTargets() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
