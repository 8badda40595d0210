/*
 * Lets the user pick one node from a list handed over up front and gives back its identifier. The
 * constructor creates every row once; typing in the filter only hides and shows rows, so row
 * numbers stay valid while the dialog lives. Each filter change also moves the selection to the
 * first match or clears it, so that OK answers for a row the user can see. The identifier travels
 * as text in a hidden column, from which CurrentID reads it back.
 */
#include "tree/shell_tree_search.h"

#include "fw_user_dialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFormKorvelTreeSearchDlg::TFormKorvelTreeSearchDlg(const QList<TTreeSearchItem> &items, QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FormKorvelTreeSearchDlg"));
    setWindowTitle(QStringLiteral("Поиск"));
    auto *layout = new QVBoxLayout(this);
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Нажмите для ввода фильтра"));
    edFilter->setClearButtonEnabled(true);
    layout->addWidget(edFilter);
    Grid = new QTableWidget(int(items.size()), 3, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Название"), QStringLiteral("Номер узла"), QStringLiteral("ID")});
    // The identifier column is hidden, not left out, because CurrentID needs its text. SetFilter
    // looks at columns 0 and 1 only, so digits of an identifier the user cannot see never cause a
    // match.
    Grid->setColumnHidden(2, true);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int row = 0; row < items.size(); ++row) {
        Grid->setItem(row, 0, new QTableWidgetItem(items[row].name));
        Grid->setItem(row, 1, new QTableWidgetItem(QString::number(items[row].num)));
        Grid->setItem(row, 2, new QTableWidgetItem(IDToStr(items[row].id)));
    }
    layout->addWidget(Grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    connect(edFilter, &QLineEdit::textChanged, this, &TFormKorvelTreeSearchDlg::SetFilter);
    // With a row current from the start, OK works before anything is typed. An empty list leaves
    // no current row, and CurrentID then answers a null identifier.
    if (!items.isEmpty())
        SelectRow(0);
    resize(520, 460);
}

// A row stays when the text occurs anywhere in its name or number: "12" keeps the numbers 12, 112
// and 3120. Spaces around the text are dropped, so a filter of spaces alone shows all rows.
void TFormKorvelTreeSearchDlg::SetFilter(const QString &text)
{
    const QString filter = text.trimmed();
    int first = -1;
    for (int row = 0; row < Grid->rowCount(); ++row) {
        const bool shown = filter.isEmpty() || Grid->item(row, 0)->text().contains(filter, Qt::CaseInsensitive)
                           || Grid->item(row, 1)->text().contains(filter, Qt::CaseInsensitive);
        Grid->setRowHidden(row, !shown);
        if (shown && first < 0)
            first = row;
    }
    // The selection is moved even if the old row still matches. With no match it is cleared, since
    // the former row would otherwise stay current while hidden.
    if (first >= 0)
        SelectRow(first);
    else
        Grid->setCurrentItem(nullptr);
}

int TFormKorvelTreeSearchDlg::VisibleRows() const
{
    int count = 0;
    for (int row = 0; row < Grid->rowCount(); ++row)
        count += Grid->isRowHidden(row) ? 0 : 1;
    return count;
}

void TFormKorvelTreeSearchDlg::SelectRow(int row)
{
    Grid->setCurrentCell(row, 0);
}

TObjectID TFormKorvelTreeSearchDlg::CurrentID() const
{
    const int row = Grid->currentRow();
    if (row < 0 || Grid->isRowHidden(row))
        return TObjectID();
    return StrToID(Grid->item(row, 2)->text());
}

// The identifier is filled in after a cancel as well, so the caller has to check the first member
// before using the second. After mrOk it can still be null, when the list was empty or nothing
// matched the filter.
QPair<int, TObjectID> ShowTreeSearchDialog(const QString &caption, const QList<TTreeSearchItem> &items,
                                           QWidget *owner)
{
    TFormKorvelTreeSearchDlg dialog(items, owner);
    dialog.setWindowTitle(caption);
    const int result = dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
    return {result, dialog.CurrentID()};
}
