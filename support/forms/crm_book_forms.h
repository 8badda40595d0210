#pragma once

// The lists of the two support books: the kinds of work with the folders of
// their attachments, and the program products with their dialog.

#include "form_ref_grid.h"
#include "nsi/ref_nsi_dlg.h"

// "Тип работ": edited in the grid; the "Каталог" button asks for a folder.
class TFormCrmIssueType : public TFormBaseNSI
{
    Q_OBJECT
    FORM_CLASS(TFormCrmIssueType, TFormBaseNSI)

public:
    explicit TFormCrmIssueType(QWidget *owner = nullptr);
    static int GetTreeID() { return 20001; }
    static QString GetPackageName() { return QStringLiteral("crm_.bpl"); }
    static QString GetRevision() { return TFormBaseNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The folder of the current type, asked for with "Выбирите директорию";
    // a cancelled question leaves it as it was.
    void PickFolder();

protected:
    void FormShow() override;

private:
    int m_folderColumn = -1;
    int m_defColumn = -1;
};

// "Программы": the product's dialog.
class TFormCrmProgramDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormCrmProgramDlg, TFormNsiDlg)

public:
    explicit TFormCrmProgramDlg(QWidget *owner = nullptr);
    static int GetTreeID() { return 0; }
    static QString GetPackageName() { return QStringLiteral("crm_.bpl"); }
    static QString GetRevision() { return TFormNsiDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

// "Программы": the products, added and edited in their dialog.
class TFormCrmProgram : public TFormBaseNSI
{
    Q_OBJECT
    FORM_CLASS(TFormCrmProgram, TFormBaseNSI)

public:
    explicit TFormCrmProgram(QWidget *owner = nullptr);
    static int GetTreeID() { return 20003; }
    static QString GetPackageName() { return QStringLiteral("crm_.bpl"); }
    static QString GetRevision() { return TFormBaseNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

void RegisterCrmBookForms();
