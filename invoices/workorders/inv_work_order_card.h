#pragma once

// The card of a work order: the service order's card whose lines are works,
// with a tree of the works beside the grid (a click on the chosen work opens
// it in the line card "Описание работы"), works picked from the works' book
// into the lines, the urgent mark, the employee of the client picked from
// the people's book, the attached file opened, and the order's text file
// written on saving while the order is in work. "Заказ на месте" is the
// same card for an order taken on the spot: no receiving employee or
// planned date required.

#include "orders/cd_fin_order_dlg.h"

class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TpdFinEntAccountsLine;
class TpdFinEntOrder;

class TFormFinEntOrderDlg : public TFormFinOrderDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntOrderDlg, TFormFinOrderDlg)

public:
    explicit TFormFinEntOrderDlg(QWidget *owner = nullptr);
    static constexpr int WorksBook = 18001;
    static constexpr int EmployesLineBook = 6039;
    static constexpr int PeopleList = 1;
    // Where the width of the works tree is kept between openings.
    static QString TreeWidthKey() { return QStringLiteral("\\Config\\TreeWidth"); }

    TpdFinEntOrder *WorkOrder() const;
    TpdFinEntAccountsLine *CurrentLine() const;
    bool HasOrderLines() override { return true; }
    void ApplyDiscount() override;
    void SetLineDocumentID() override;
    void OpenEditing() override;
    // The file while in work, the lines dated, then the base save.
    bool ApplyChanges() override;
    // Outside an order in work the X mark and the remark stay editable.
    bool KeepControlEditable(const QString &controlName) const override;

    // The works of the tree ("GetAllTypes"), grouped by their types; only
    // the registered ones for users who do not administer the node.
    void FillWorksTree();
    // The order saved, the line card opened on a new line of the work; the
    // lines and the sum read again.
    void AddWork(TObjectID work);
    // The works' book button of the lines: the first work picked into the
    // current line, each further one a new line of the order.
    void PickWorks();
    // The current line in the line card, to edit or only to see.
    void EditCurrentLine(int mode);
    // "Файл" opened by the desktop when it names an existing file.
    void OpenFolderFile();
    // The employee of the client shown in the people's book.
    void OpenEmployeeCard();
    QTreeWidget *WorksTree() const { return m_tree; }
    // The width of the works tree; set, it shows at once.
    int TreeWidth() const;
    void SetTreeWidth(int width);

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    void rsPropSaverBeforeSave() override;

private:
    void BuildLineColumns();
    void WorkClicked(QTreeWidgetItem *item);
    // After the lines changed outside the grid: read again, the sum anew.
    void LinesChanged();

    QSplitter *m_split = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTreeWidgetItem *m_lastClicked = nullptr;
    bool m_columnsBound = false;
};

class TFormFinEntOrderDlg2 : public TFormFinEntOrderDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntOrderDlg2, TFormFinEntOrderDlg)

public:
    explicit TFormFinEntOrderDlg2(QWidget *owner = nullptr);
};

void RegisterWorkOrderCards();
