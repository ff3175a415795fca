#include "Listbox.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Rows are packed into large blocks: one allocation per row would cost a million
// allocations and twice the memory. Rows that fit Latin-1 take a byte a character.
class RowStore {
public:
    void push(const QString& text)
    {
        const char16_t* src = reinterpret_cast<const char16_t*>(text.constData());
        const qsizetype n = text.size();
        bool narrow = true;
        for (qsizetype i = 0; i < n && narrow; ++i)
            narrow = src[i] < 256;
        const qsizetype bytes = narrow ? n : 2 * n;
        char* at = reserve(bytes);
        if (narrow) {
            for (qsizetype i = 0; i < n; ++i)
                at[i] = char(src[i]);
        } else {
            std::memcpy(at, src, size_t(bytes));
        }
        rows_.push_back({at, quint64(n), narrow});
    }
    QString at(size_t row) const { return at(row, qsizetype(rows_[row].length)); }
    // The row's first characters, at most max; a character is not cut in half.
    QString at(size_t row, qsizetype max) const
    {
        const Row& r = rows_[row];
        qsizetype n = qMin(qsizetype(r.length), max);
        if (r.narrow)
            return QString::fromLatin1(r.data, n);
        const QChar* chars = reinterpret_cast<const QChar*>(r.data);
        if (n < qsizetype(r.length) && n > 0 && chars[n - 1].isHighSurrogate())
            --n;
        return QString(chars, n);
    }
    size_t size() const { return rows_.size(); }
    void erase(size_t row) { rows_.erase(rows_.begin() + qsizetype(row)); }
    void clear()
    {
        rows_ = {};
        blocks_.clear();
        used_ = room_ = 0;
    }

private:
    struct Row {
        const char* data;
        quint64 length : 63;
        quint64 narrow : 1;
    };
    static constexpr qsizetype kBlock = 1 << 20;

    char* reserve(qsizetype bytes)
    {
        bytes = (bytes + 1) & ~qsizetype(1);  // keeps wide rows aligned
        if (blocks_.empty() || room_ - used_ < bytes) {
            room_ = qMax(kBlock, bytes);
            blocks_.push_back(std::make_unique<char[]>(size_t(room_)));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        used_ += bytes;
        return at;
    }

    std::vector<Row> rows_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    qsizetype used_ = 0, room_ = 0;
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
        if (role == Qt::DisplayRole)
            return rows.at(size_t(index.row()), Listbox::kShownCharacters);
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
};

Listbox::Listbox() : d(std::make_unique<Impl>())
{
    // A one-column table: rows of a fixed height are placed by arithmetic, so adding rows
    // to a long list costs nothing per row already there.
    d->view = new QTableView;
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
    QObject::connect(d->view->selectionModel(), &QItemSelectionModel::currentRowChanged, [this] {
        if (Change)
            Change();
    });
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
    if (d->model.published != before && Change)
        Change();
}

String Listbox::Cell(Int32 row, Int32 column) const
{
    if (row < 0 || size_t(row) >= d->model.rows.size() || column != 0)
        return {};
    return d->model.rows.at(size_t(row));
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
