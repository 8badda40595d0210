#pragma once

// The process objects ("Бизнес объект"), the process patterns ("Бизнес
// процессы") with their dialog, which shows the drawn scheme and stores the
// pattern objects and links made from it, and the list of pattern objects
// from which the monitor offers the next step.

#include "form_base_db.h"
#include "list/form_base_db_grid.h"

#include <QList>
#include <QString>

class TpdFlowObject;
class TpdFlowPattern;

class TFormFlowObject : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowObject, TFormBaseDBGrid)

public:
    explicit TFormFlowObject(QWidget *owner = nullptr);

    static int GetTreeID() { return 1017; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The column buttons, on the current object.
    void PickClassIn();
    void PickClassOut();
    void PickProcess();
    void PickProcedure();
    void PickProcedureBack();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
    TpdFlowObject *Current() const;
    void PickClass(const QString &field);
    void PickProcInto(int kind, const QString &field);
    void SetField(const QString &field, const QVariant &value);
};

class TFormFlowPattern : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowPattern, TFormBaseDBGrid)

public:
    explicit TFormFlowPattern(QWidget *owner = nullptr);

    static int GetTreeID() { return 1018; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void ViewExecute();

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// The patterns' list: its condition, and add and edit in the pattern dialog
// (the rights asked, the lock held in the dialog's transaction).
class TFormFlowPattern::TBehaviour : public TFormBehaviour<TFormFlowPattern, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // A user who is no administrator and has additional rights sees the
    // patterns of those groups and the patterns of no group.
    QString WhereCondition() override;
    void EditRecord() override;
    void InsertRecord(bool copy) override;
};

// One block of a drawn scheme as the pattern's store sees it: its custom
// data (fields separated by ";") and a name for messages.
struct TSchemeBlock
{
    QString CustomData;
    QString Text;
};

// One link of a drawn scheme: its end blocks by index (-1: a free end).
struct TSchemeLink
{
    int Source = -1;
    int Destination = -1;
};

// The pattern objects and links of a scheme. A block keeps its pattern
// object in field 3 of its custom data, so that a saved pattern keeps the
// identifiers its monitors stand on: a block whose remembered object is one
// of the pattern's and not claimed by an earlier block updates it; any other
// block gets a new object, and field 3 is written into the block. Objects of
// removed blocks are deleted unless monitor lines stand on them. The links
// are made anew. Raises "Схема содержит неправильные связи." for a link with
// a free end or an end at a block never bound to a process object.
void StorePatternScheme(TpdFlowPattern *pattern, QList<TSchemeBlock> &blocks, const QList<TSchemeLink> &links);

class TFormFlowPatternObject : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowPatternObject, TFormBaseDBGrid)

public:
    explicit TFormFlowPatternObject(QWidget *owner = nullptr);

    static int GetTreeID() { return 1019; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
};

// The pick after a condition object: book No. 7706, list 2 over the offered
// pattern objects.
bool PickOfferedPatternObject(TDMSession *session, const QList<TObjectID> &patternObjectIDs, TObjectID &picked);

// Registers the forms and gives a new database their task-tree nodes.
void RegisterPatternForms();
