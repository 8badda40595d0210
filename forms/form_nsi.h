#pragma once

// List forms of the reference books: the generic table in which many small
// books live side by side, and the editor of their catalogue "Nsi.list".

#include "list/form_base_cx_grid.h"
#include "fw_ptr.h"

class TpdNsiInfo;
class TpdNsiInfoList;

// The class of the reference-book modules a form works on, found by name in
// the class registry; raises "Класс <name> не найден" while that module is not
// registered.
const TPDClass *RequiredPDClass(const QString &className);

// The generic reference-book table (BASE_NSI): one task-tree node per small
// book, told apart by the table name.
class TFormBaseNSI2 : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseNSI2, TFormBaseCxGrid)

public:
    explicit TFormBaseNSI2(QWidget *owner = nullptr);
    ~TFormBaseNSI2() override;

    static int GetTreeID() { return 1000; }
    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // The small book shown: the filter value of a numbered list's parameters,
    // otherwise the FilterName of the form's node.
    QString TableName() const;
    // The first "Nsi.list" entry of this book and node (null when none); owned.
    TpdNsiInfo *NsiInfo();
    // The NsiName button: picks a record of the book the catalogue entry names.
    void NsiNameButtonClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
    bool HasNode() const { return ListNode() != nullptr; }

    TFWPtr<TpdNsiInfoList> m_nsiList;
    TpdNsiInfo *m_nsiInfo = nullptr;
    bool m_nsiInfoRead = false;
    int m_kodColumn = -1;
    int m_nsiNameColumn = -1;
    int m_iconColumn = -1;
};

// The editor of the reference-book catalogue "Nsi.list".
class TFormBaseNsiInfo : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseNsiInfo, TFormBaseCxGrid)

public:
    explicit TFormBaseNsiInfo(QWidget *owner = nullptr);

    static int GetTreeID() { return 6999; }
    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The Settings button: the book and the class from book 6100, then the
    // field from book 6113.
    void SettingsButtonClick();

protected:
    void FormCreate() override;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    int m_settingsColumn = -1;
};

// Registers the reference-book list forms in the form registry.
void RegisterNsiForms();
