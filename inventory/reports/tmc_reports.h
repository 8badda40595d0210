#pragma once

// The inventory's reports run by a report script: the turnover sheet of
// goods for a period, by person and ledger account.

#include "inventory_schema.h"
#include "report/flow_report_forms.h"

#include <QWidget>

class QLineEdit;
class QToolButton;
class TqrbDBDateEdit;

// A record of a reference book chosen into a read-only edit with a "..."
// button: the book answers the shown field and the identifier ("Name;id",
// "kod;id"); the Delete key clears both. Every change is signalled.
class TTmcBookEdit : public QWidget
{
    Q_OBJECT

public:
    TTmcBookEdit(QWidget *parent, int bookNum, const QString &keyFields, const char *name);

    TObjectID ID() const { return m_id; }
    QLineEdit *Edit() const { return m_edit; }
    QToolButton *Button() const { return m_button; }
    // The book is opened in session; a choice replaces the current one.
    void Pick(TDMSession *session);
    void Set(TObjectID id, const QString &text);
    // The identifier as a script takes it: "0" when there is none.
    QString IDText() const;

signals:
    void Changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    const int m_bookNum;
    const QString m_keyFields;
    TObjectID m_id;
};

// "Оборотная ведомость по ТМЦ".
class TFormRepOborot : public TFormBaseReportFast
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepOborot, TFormBaseReportFast)

public:
    explicit TFormRepOborot(QWidget *owner = nullptr);

    static int GetTreeID() { return 13050; }
    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }

    TTmcBookEdit *EdMol() const { return m_mol; }
    TTmcBookEdit *EdArticle() const { return m_article; }
    TqrbDBDateEdit *EdDatBeg() const { return m_datBeg; }
    TqrbDBDateEdit *EdDatEnd() const { return m_datEnd; }

    // Both dates, each refused with its error and the focus on it.
    bool CheckSettings() override;
    // "DatBeg", "DatEnd", "MolId", "ArticleId", all text.
    void AddScriptVariables(TScript &script) override;
    // "DatFrom" and "DatTo".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

private:
    TTmcBookEdit *m_mol;
    TTmcBookEdit *m_article;
    TqrbDBDateEdit *m_datBeg;
    TqrbDBDateEdit *m_datEnd;
};

// The report forms in the form registry and their task-tree nodes; safe to call again.
void RegisterTmcReports();
