#include "Listbox.h"

#include "ProgramCall.h"
#include "Strings.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {
// Rows are packed into large blocks: one allocation per row would cost a million
// allocations and twice the memory. Rows that fit Latin-1 take a byte a character, and
// each row costs four bytes of bookkeeping besides its characters.
class RowStore {
public:
    void push(const QString& text)
    {
        const char16_t* src = reinterpret_cast<const char16_t*>(text.constData());
        const qsizetype n = text.size();
        char16_t all = 0;
        for (qsizetype i = 0; i < n; ++i)
            all |= src[i];
        const bool narrow = all < 256;
        const bool isLong = n >= kLong;
        const qsizetype bytes = narrow ? n : 2 * n;
        char* at = reserve(bytes + (isLong ? qsizetype(sizeof(qint64)) : 0));
        const quint32 offset = quint32(at - blocks_.back().data.get());
        if (isLong) {
            const qint64 length = n;
            std::memcpy(at, &length, sizeof length);
            at += sizeof length;
        }
        if (narrow) {
            for (qsizetype i = 0; i < n; ++i)
                at[i] = char(src[i]);
        } else {
            std::memcpy(at, src, size_t(bytes));
        }
        rows_.push_back({offset, isLong ? kLong : quint32(n), narrow});
    }
    // Writes the row into out, reusing out's buffer when nothing else shares it.
    void copyTo(size_t row, QString& out) const { copyTo(row, out, -1); }
    // The same with at most max characters (all of them when max < 0); a character is not
    // cut in half.
    void copyTo(size_t row, QString& out, qsizetype max) const
    {
        const Row& r = rows_[row];
        const char* at = blocks_[blockOf(row)].data.get() + r.offset;
        qsizetype n = r.length;
        if (r.length == kLong) {
            qint64 length;
            std::memcpy(&length, at, sizeof length);
            n = qsizetype(length);
            at += sizeof length;
        }
        if (max >= 0 && max < n) {
            n = max;
            char16_t last = 0;
            if (!r.narrow && n > 0)
                std::memcpy(&last, at + 2 * (n - 1), sizeof last);
            if (QChar::isHighSurrogate(last))
                --n;
        }
        // A buffer grown by one huge row is not kept for the short ones after it.
        if (!out.isDetached() || out.capacity() > qMax<qsizetype>(4 * n, 4096))
            out = QString(n, Qt::Uninitialized);
        else
            out.resize(n);
        char16_t* dst = reinterpret_cast<char16_t*>(out.data());
        if (r.narrow) {
            for (qsizetype i = 0; i < n; ++i)
                dst[i] = static_cast<unsigned char>(at[i]);
        } else {
            std::memcpy(dst, at, size_t(2 * n));
        }
    }
    QString at(size_t row) const { return at(row, -1); }
    // The row's first characters, at most max; a character is not cut in half.
    QString at(size_t row, qsizetype max) const
    {
        QString out;
        copyTo(row, out, max);
        return out;
    }
    size_t size() const { return rows_.size(); }
    void erase(size_t row)
    {
        rows_.erase(rows_.begin() + qsizetype(row));
        for (Block& b : blocks_)
            if (b.firstRow > row)
                --b.firstRow;
    }
    void clear()
    {
        rows_ = {};
        blocks_.clear();
        used_ = room_ = 0;
        lastBlock_ = 0;
    }

private:
    static constexpr qsizetype kBlock = 1 << 21;
    static constexpr quint32 kLong = 1023;  // the length is kept in front of the characters
    struct Row {
        quint32 offset : 21;  // in its block; a row longer than a block has one of its own
        quint32 length : 10;
        quint32 narrow : 1;
    };
    struct Block {
        std::unique_ptr<char[]> data;
        size_t firstRow;
    };

    char* reserve(qsizetype bytes)
    {
        // Every row starts inside the first kBlock bytes of its block, where Row::offset reaches.
        if (blocks_.empty() || room_ - used_ < bytes || used_ >= kBlock) {
            room_ = qMax(kBlock, bytes);
            // Not zeroed: a page costs only when a row is written into it.
            blocks_.push_back({std::unique_ptr<char[]>(new char[size_t(room_)]), rows_.size()});
            used_ = 0;
        }
        char* at = blocks_.back().data.get() + used_;
        used_ += bytes;
        return at;
    }
    // The block holding the row: the last one whose first row is not after it (blocks
    // emptied by removals are passed over). Loops go row by row, so the last answer is
    // tried first.
    size_t blockOf(size_t row) const
    {
        const size_t k = lastBlock_;
        if (k < blocks_.size() && blocks_[k].firstRow <= row &&
            (k + 1 == blocks_.size() || blocks_[k + 1].firstRow > row))
            return k;
        auto it = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                   [](size_t r, const Block& b) { return r < b.firstRow; });
        lastBlock_ = size_t(it - blocks_.begin()) - 1;
        return lastBlock_;
    }

    std::vector<Row> rows_;
    std::vector<Block> blocks_;
    qsizetype used_ = 0, room_ = 0;
    mutable size_t lastBlock_ = 0;
};

// The view is told about new rows in batches.
class RowModel : public QAbstractListModel {
public:
    RowStore rows;
    int published = 0;

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : published; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= published)
            return {};
        // A row shows in a narrow column: its first few thousand characters are all that
        // can show, and eliding a whole long row on every paint would freeze the window.
        // No tooltip of a row's own: it would hide the list's help tag over the rows.
        if (role == Qt::DisplayRole) {
            QString shown = rows.at(size_t(index.row()), Listbox::kShownCharacters);
            _SeparatorsAsBlanks(shown);
            return shown;
        }
        return {};
    }
    // Type-ahead asks for the next row whose shown text starts with what was typed. Only
    // as many characters as were typed are read of each row, so a search through a million
    // rows makes no copy of a whole row. Any other question gets Qt's answer.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override
    {
        const QString typed = value.typeId() == QMetaType::QString ? value.toString() : QString();
        if (role != Qt::DisplayRole || flags != (Qt::MatchStartsWith | Qt::MatchWrap) || hits != 1 ||
            start.model() != this || typed.isEmpty() || typed.size() > Listbox::kShownCharacters)
            return QAbstractListModel::match(start, role, value, hits, flags);
        QString prefix;
        for (int k = 0, row = start.row(); k < published; ++k, row = row + 1 < published ? row + 1 : 0) {
            // One more than typed, so a character is not cut in half where typed ends.
            rows.copyTo(size_t(row), prefix, typed.size() + 1);
            _SeparatorsAsBlanks(prefix);
            if (prefix.startsWith(typed, Qt::CaseInsensitive))
                return {index(row)};
        }
        return {};
    }
    void removeAt(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        rows.erase(size_t(row));
        published = int(rows.size());
        endRemoveRows();
    }
    void clear()
    {
        beginResetModel();
        rows.clear();
        published = 0;
        endResetModel();
    }
    void publish()
    {
        const int n = int(rows.size());
        if (n <= published)
            return;
        beginInsertRows(QModelIndex(), published, n - 1);
        published = n;
        endInsertRows();
    }
};
}


namespace {
// The table's own notices number its cells with the hidden headers counted; the list is
// presented as a list of rows (RowListAccessible), so its notices name the row.
class RowTableView : public QTableView {
protected:
    // A list's keys, not a table's (where Home and End move along the row): the rows
    // QListView reaches from the same row, worked out from the fixed row height, so a key
    // costs the same in a million rows as in ten. A page moves to the last row that would
    // still show whole with the current row at the top (at the bottom, going up); a row
    // as high as the view moves one row.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers) override
    {
        const int count = model()->rowCount();
        if (count == 0)
            return {};
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return model()->index(0, 0);
        const int row = current.row();
        const int height = viewport()->height();
        const int rowHeight = verticalHeader()->defaultSectionSize();
        const int page = rowHeight >= height ? 2 : height / rowHeight;
        int to = row;
        switch (action) {
        case MoveUp:
        case MovePrevious:
            to = row - 1;
            break;
        case MoveDown:
        case MoveNext:
            to = row + 1;
            break;
        case MovePageUp:
            to = row - (page - 1);
            break;
        case MovePageDown:
            to = row + (page - 1);
            break;
        case MoveHome:
            to = 0;
            break;
        case MoveEnd:
            to = count - 1;
            break;
        case MoveLeft:
        case MoveRight:
            break;
        }
        return model()->index(std::clamp(to, 0, count - 1), 0);
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        if (QAccessible::isActive() && current.isValid())
            notify(QAccessible::Focus, current.row());
        QAbstractItemView::currentChanged(current, previous);
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        if (QAccessible::isActive()) {
            if (const QModelIndex i = selected.indexes().value(0); i.isValid())
                notify(QAccessible::SelectionAdd, i.row());
            if (const QModelIndex i = deselected.indexes().value(0); i.isValid())
                notify(QAccessible::SelectionRemove, i.row());
        }
        QAbstractItemView::selectionChanged(selected, deselected);
    }

private:
    void notify(QAccessible::Event type, int row)
    {
        QAccessibleEvent e(this, type);
        e.setChild(row);
        QAccessible::updateAccessibility(&e);
    }
};

// One row as assistive tools see it: an item named by the row's text.
class RowAccessible : public QAccessibleInterface {
public:
    RowAccessible(QTableView* view, int row) : view_(view), row_(row) {}

    bool isValid() const override { return view_ && row_ < view_->model()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return index().data(Qt::DisplayRole).toString();
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = view_->visualRect(index());
        return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        const QRect shown(view_->viewport()->mapToGlobal(QPoint(0, 0)), view_->viewport()->size());
        if (!view_->isVisible() || !shown.intersects(rect()))
            s.invisible = s.offscreen = true;
        s.selectable = s.focusable = true;
        s.selected = view_->selectionModel()->isSelected(index());
        s.focused = view_->selectionModel()->currentIndex() == index() && view_->hasFocus();
        return s;
    }

private:
    QModelIndex index() const { return view_->model()->index(row_, 0); }
    QPointer<QTableView> view_;
    int row_;
};

// The list as a list of its rows: no headers, no cells, no corner; a row's item is made
// when a tool first asks for it, so a million rows cost nothing until then.
class RowListAccessible : public QAccessibleWidget {
public:
    explicit RowListAccessible(QTableView* view) : QAccessibleWidget(view, QAccessible::List)
    {
        QAbstractItemModel* model = view->model();
        // Rows are only ever added at the end; anything else renumbers them.
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, [this] { forgetRows(); });
        QObject::connect(model, &QAbstractItemModel::modelReset, view, [this] { forgetRows(); });
    }
    ~RowListAccessible() override { forgetRows(); }

    QTableView* view() const { return static_cast<QTableView*>(widget()); }

    int childCount() const override { return view()->model()->rowCount(); }
    QAccessibleInterface* child(int row) const override
    {
        if (row < 0 || row >= childCount())
            return nullptr;
        auto it = rows_.find(row);
        if (it == rows_.end()) {
            QAccessibleInterface* item = new RowAccessible(view(), row);
            it = rows_.emplace(row, QAccessible::registerAccessibleInterface(item)).first;
        }
        return QAccessible::accessibleInterface(it->second);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [row, id] : rows_)
            if (QAccessible::accessibleInterface(id) == child)
                return row;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex i = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return i.isValid() ? child(i.row()) : nullptr;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiSelectable = false;
        return s;
    }

private:
    void forgetRows()
    {
        for (const auto& [row, id] : rows_)
            QAccessible::deleteAccessibleInterface(id);
        rows_.clear();
    }
    mutable std::unordered_map<int, QAccessible::Id> rows_;
};

QAccessibleInterface* listFactory(const QString&, QObject* object)
{
    if (auto* v = dynamic_cast<RowTableView*>(object))
        return new RowListAccessible(v);
    return nullptr;
}

// A row height that is a whole number of device pixels, where the scale allows one within
// a few pixels: otherwise rows alternate in height at 125-175 % and their text jitters.
int RowHeight(const QWidget* view)
{
    const int wanted = view->fontMetrics().height() + 4;
    const qreal dpr = view->devicePixelRatioF();
    for (int h = wanted; h < wanted + 4; ++h)
        if (std::abs(h * dpr - std::round(h * dpr)) < 1e-6)
            return h;
    return wanted;
}
}

struct Listbox::Impl {
    QTableView* view = nullptr;
    RowModel model;
    bool flushPending = false;
    QString cell;  // the last row Cell gave out
};

Listbox::Listbox() : d(std::make_unique<Impl>())
{
    static const bool presented = (QAccessible::installFactory(listFactory), true);
    Q_UNUSED(presented);
    // A one-column table: rows of a fixed height are placed by arithmetic, so adding rows
    // to a long list costs nothing per row already there.
    d->view = new RowTableView;
    d->view->setModel(&d->model);
    d->view->horizontalHeader()->hide();
    d->view->horizontalHeader()->setStretchLastSection(true);
    d->view->verticalHeader()->hide();
    d->view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    d->view->verticalHeader()->setDefaultSectionSize(RowHeight(d->view));
    d->view->setShowGrid(false);
    d->view->setWordWrap(false);
    d->view->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->view->setSelectionMode(QAbstractItemView::SingleSelection);
    d->view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d->view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->view->setTextElideMode(Qt::ElideRight);
    _SetWidget(d->view);
    QObject::connect(d->view->selectionModel(), &QItemSelectionModel::currentRowChanged, [this] { _CallProgram(Change); });
}

Listbox::~Listbox()
{
    // The view refers to the model; let it go first.
    if (d->view)
        d->view->setModel(nullptr);
}

QAbstractItemView* Listbox::_View() const { return d->view; }
QList<QWidget*> Listbox::_MouseTargets() const { return {d->view, d->view->viewport()}; }

void Listbox::AddRow(const String& text)
{
    d->model.rows.push(text);
    if (!d->flushPending) {
        // The view learns of new rows once per pass of the event loop: in a long load,
        // each time the loop yields.
        d->flushPending = true;
        QTimer::singleShot(0, d->view, [this] { _Flush(); });
    }
}

void Listbox::_Flush()
{
    d->flushPending = false;
    // Rows are as high as the control's font asks, whenever that was set.
    const int rowHeight = RowHeight(d->view);
    if (d->view->verticalHeader()->defaultSectionSize() != rowHeight)
        d->view->verticalHeader()->setDefaultSectionSize(rowHeight);
    const int before = d->model.published;
    d->model.publish();
    if (d->model.published != before)
        _CallProgram(Change);
}

String Listbox::Cell(Int32 row, Int32 column) const
{
    if (row < 0 || size_t(row) >= d->model.rows.size() || column != 0)
        return {};
    // A loop over every row that lets go of each before asking for the next allocates
    // nothing: the buffer is reused while no caller holds it.
    d->model.rows.copyTo(size_t(row), d->cell);
    return d->cell;
}

Int32 Listbox::ListCount() const { return Int32(d->model.rows.size()); }

Int32 Listbox::ListIndex() const
{
    const QModelIndex i = d->view->currentIndex();
    return i.isValid() && d->view->selectionModel()->isSelected(i) ? i.row() : -1;
}

void Listbox::SetListIndex(Int32 row)
{
    _Flush();
    if (row < 0 || row >= d->model.published) {
        d->view->selectionModel()->clear();
        return;
    }
    d->view->setCurrentIndex(d->model.index(row));
}

void Listbox::RemoveRow(Int32 row)
{
    _Flush();
    if (row < 0 || row >= ListCount())
        return;
    d->model.removeAt(row);
    if (Change)
        Change();
}

void Listbox::DeleteAllRows()
{
    d->model.clear();
    if (Change)
        Change();
}
