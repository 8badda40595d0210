#pragma once

// A reusable panel where the user collects records of one reference book as
// the filter of a report or a form; the chosen identifiers go after "in" in
// the owner's own SQL condition. Subclasses name the book, its classes and
// its key column.

#include "fw_types.h"
#include "fw_ptr.h"

#include <QGroupBox>
#include <QString>
#include <QVariant>

class QTreeWidget;
class TPDClass;
class TPDList;
class TPDListClass;
class TPDObject;

class TFrameBaseFilter : public QGroupBox
{
    Q_OBJECT

public:
    explicit TFrameBaseFilter(QWidget *parent = nullptr);
    ~TFrameBaseFilter() override;

    virtual const TPDListClass &GetPDListClass() const = 0;
    virtual const TPDClass &GetPDObjectClass() const = 0;
    virtual int GetTreeID() const = 0;
    virtual int GetListNumber() const { return 0; }
    // The filter value the picker's list gets (none by default).
    virtual QVariant GetFilterValue() const { return QVariant(); }
    virtual QString GetKeyFieldName() const = 0;
    // The text of a chosen record in the tree: its published "name".
    virtual QString GetDisplayText(TPDObject *record) const;

    // The chosen records (created on first access on the program's session).
    TPDList *GetList();
    // "(3,9)"; empty when nothing is chosen.
    QString GetIDList();

    // Adds records through the picker, excluding those already chosen.
    void pmInsertClick();
    // Removes the selected records.
    void pmDelClick();

    // An extra SQL condition set by the owner form.
    QString Condition;
    // Set by every addition and removal; owners read and reset it.
    bool Changed = false;

    QTreeWidget *Tree() const { return m_tree; }

private:
    TFWPtr<TPDList> m_list;
    QTreeWidget *m_tree;
};
