#pragma once

// The editor of a process's entry-field settings: every published property
// of the process's document class (in the form's grid) and of its line class
// (in the frame beneath), ticked by a double click; "Сохранить в XML" and OK
// write the ticked ones to the settings file. Nothing reaches the database.

#include "form_head_db_grid.h"
#include "frames/frame_base_grid.h"
#include "operations/wire_setting_export.h"

#include <QPointer>

class QPushButton;

// The line fields of the editor.
class TFrameWiredInfo : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TFrameWiredInfo(QWidget *owner = nullptr);

    // The double click: the current row's mark toggled.
    void ToggleCurrent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TFormWireSettingExport : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormWireSettingExport, TFormBaseEQGrid)

public:
    explicit TFormWireSettingExport(QWidget *owner = nullptr);
    ~TFormWireSettingExport() override;
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
    static int GetTreeID() { return 1247; }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TFrameWiredInfo *LinesFrame() const { return m_frame; }
    // The process of the filter value; 0 for none.
    TObjectID FilterProcess() const;

    // "Сохранить в XML": the ticked rows into the process's settings file;
    // nothing without a process.
    void SaveXml();
    // The double click on the document fields: the current mark toggled.
    void ToggleCurrent();

    QPointer<QPushButton> bSaveXML;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // OK writes the file, then closes.
    bool CanConfirm() override;

private:
    void ShowRows(TWireSettingRows rows);

    QPointer<TFrameWiredInfo> m_frame;
    TWireSettingRows m_rows;
};

void RegisterWireSettingExportForm();
void UnregisterWireSettingExportForm();
