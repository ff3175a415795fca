#include "Listbox.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QTimer>
#include <vector>

namespace {
// Rows live in a plain vector; the view is told about new rows in batches.
class RowModel : public QAbstractListModel {
public:
    std::vector<QString> rows;
    int published = 0;

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : published; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= published)
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return rows[size_t(index.row())];
        return {};
    }
    void removeAt(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        rows.erase(rows.begin() + row);
        published = int(rows.size());
        endRemoveRows();
    }
    void clear()
    {
        beginResetModel();
        rows.clear();
        rows.shrink_to_fit();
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

struct Listbox::Impl {
    QListView* view = nullptr;
    RowModel model;
    bool flushPending = false;
};

Listbox::Listbox() : d(std::make_unique<Impl>())
{
    d->view = new QListView;
    d->view->setUniformItemSizes(true);
    d->view->setModel(&d->model);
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

QListView* Listbox::_View() const { return d->view; }
QList<QWidget*> Listbox::_MouseTargets() const { return {d->view, d->view->viewport()}; }

void Listbox::AddRow(const String& text)
{
    d->model.rows.push_back(text);
    if (!d->flushPending) {
        d->flushPending = true;
        QTimer::singleShot(0, d->view, [this] { _Flush(); });
    }
}

void Listbox::_Flush()
{
    d->flushPending = false;
    const int before = d->model.published;
    d->model.publish();
    if (d->model.published != before && Change)
        Change();
}

String Listbox::Cell(Int32 row, Int32 column) const
{
    if (row < 0 || size_t(row) >= d->model.rows.size() || column != 0)
        return {};
    return d->model.rows[size_t(row)];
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
