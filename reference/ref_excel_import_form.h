#pragma once

// "Загрузка из Excel" (6061): the import templates, and the load of a file
// with the current one.

#include "list/form_base_db_grid.h"

#include <functional>

class QWidget;

class TFormImportExcel : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormImportExcel, TFormBaseDBGrid)

public:
    explicit TFormImportExcel(QWidget *owner = nullptr);
    static int GetTreeID() { return 6061; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // Opened with a filter value: the templates of that class.
    TPDList *CreateDefaultList() override;
    TPDList *CreateNumberedList() override { return CreateDefaultList(); }

    // "Загрузить файл": a file of the template's kind loaded with it; an
    // auto-commit form commits afterwards.
    void LoadFileExecute();

protected:
    void FormCreate() override;
};

// How the form asks for the file to load (owner, filter); tests answer here.
using TImportFileAsk = std::function<QString(QWidget *owner, const QString &filter)>;
void SetImportFileAsk(TImportFileAsk ask);

void RegisterExcelImportForm();
