#pragma once

// "Загрузка из Excel" (6061): the import templates, and the load of a file
// with the current one.

#include "form_head_db_grid.h"
#include "form_operations.h"
#include "list/form_base_db_grid.h"

#include <functional>
#include <memory>

class QWidget;
class TpdExcelImport;
class TqrbDBButtonEdit;
class TqrbDBCheckEdit;
class TqrbDBEdit;

class TFormImportExcel : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormImportExcel, TFormBaseDBGrid)

public:
    explicit TFormImportExcel(QWidget *owner = nullptr);
    ~TFormImportExcel() override;
    static int GetTreeID() { return 6061; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // "Загрузить файл": a file of the template's kind loaded with it; an
    // auto-commit form commits afterwards.
    void LoadFileExecute();

    // Adding, editing, copying and viewing go through the template dialog;
    // an auto-commit form runs each in a transaction of its own.
    TOperationsDlg *Operations();
    void ViewExecute();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    class TBehaviour;
    std::unique_ptr<TOperationsDlg> m_operations;
};

// "Загрузка Excel файла": a template above the grid of its lines. The class
// is picked from the class browser, a line's property from the class's
// description; the grid shows the column number for spreadsheets and the
// field name for DBF tables.
class TFormExcelImportDlg : public TFormBaseDBGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormExcelImportDlg, TFormBaseDBGridDlg)

public:
    explicit TFormExcelImportDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormBaseDBGridDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void OpenEditing() override;

    // The working copy of the template.
    TpdExcelImport *Template() const;
    // "ПД класс": a class of book 6101 by "Name".
    void PickClassExecute();
    // "Свойство" of the current line: a property of book 6113 by "Name",
    // filtered by the template's class and this form.
    void PickPropertyExecute();
    // The column of the template's kind shown, the other hidden.
    void ShowKindColumns();

    TqrbDBEdit *edName;
    TqrbDBEdit *edInfo;
    TqrbDBButtonEdit *edPdName;
    TqrbDBCheckEdit *cbIgnoreLast;
    TqrbDBEdit *edIgnoreFirst;
    TqrbDBCheckEdit *cbIsDbf;
    int NumColumnIndex = -1;
    int NameColumnIndex = -1;
    int PropNameIndex = -1;
    int MainPropIndex = -1;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // A saved grid layout never hides the column of the template's kind.
    void FormShow() override;

private:
    class TBehaviour;
};

// How the form asks for the file to load (owner, filter); tests answer here.
using TImportFileAsk = std::function<QString(QWidget *owner, const QString &filter)>;
void SetImportFileAsk(TImportFileAsk ask);

void RegisterExcelImportForm();
