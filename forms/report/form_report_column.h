#pragma once

// The administrators' editors of the column, band and record-card settings
// of the list forms and reports: each edits one ".column", ".band" or
// ".vcolumn" file chosen by the list number and filter value it is opened with.

#include "list/form_base_db_grid.h"

// "Настройка колонок": the column file of [folder, form] (list number 1), of
// a list's settings name (2) or of a path (3).
class TFormBaseReportColumn : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseReportColumn, TFormBaseCxGrid)

public:
    explicit TFormBaseReportColumn(QWidget *owner = nullptr);

    static int GetTreeID() { return 6115; }
    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.4$"); }

    // The column file's path without its extension: the band commands edit
    // the bands of the same settings set.
    QString SettingsBase;
    // The file the list was read from.
    QString FileName() const { return m_fileName; }

    // The Band button: picks a band by name into the row's "Band".
    void BandButtonClick();
    // "Настройка Бандов грида": the bands of the same settings set.
    void EditBands();

protected:
    void FormCreate() override;
    void FormShow() override;
    // The rows are the settings file's; reading it captions the form with the file.
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
    QString m_caption;
    QString m_fileName;
};

// "Группировки колонок": the band file of a path without extension, or of [folder, form].
class TFormBaseReportBand : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseReportBand, TFormBaseCxGrid)

public:
    explicit TFormBaseReportBand(QWidget *owner = nullptr);

    static int GetTreeID() { return 6114; }
    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.3$"); }

    QString FileName() const { return m_fileName; }

protected:
    void FormCreate() override;
    void FormShow() override;
    // The rows are the band file's.
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
    QString m_fileName;
};

// "Настройка колонок вертикального грида": the record-card rows of
// [folder, form] (list number 1) or of a list's settings name (2), in a list
// of the older generation.
class TFormBaseReportVColumn : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseReportVColumn, TFormBaseDBGrid)

public:
    explicit TFormBaseReportVColumn(QWidget *owner = nullptr);

    static int GetTreeID() { return 6123; }
    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    QString FileName() const { return m_fileName; }

protected:
    void FormCreate() override;
    // The rows are the settings file's; reading it captions the form with the file.
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
    QString m_caption;
    QString m_fileName;
};

// Registers the column and record-card editors in the form registry.
void RegisterReportColumnForms();
// Removes the record-card editor again (its module stops).
void UnregisterReportColumnForms();
