#pragma once

// The web page "Браузер" of the report runner: the rows of main dataset 1
// as an XML document (by the column rules of flow_xml_rows.h), shown as it
// is or as the HTML page the report's "style.xsl" makes of it; source data
// fetched again from the "Адрес Get" address and the page posted to the
// "Адрес отправки" address, after which the report's ".upd" script records
// the sending and the document is archived.

#include <QByteArray>
#include <QString>
#include <QWidget>

class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QToolBar;
class THtmlFileView;
class IReportPageHost;

// The answer of a POST: the HTTP status, or 0 and the network's text when no
// answer came (unreachable, refused, timed out).
struct TReportPostReply
{
    int Status = 0;
    QString Error;
    QByteArray Body;
};
// A POST of body to address through the program's HTTP client, waited for
// at most timeoutMs (the user waits as for a synchronous call).
TReportPostReply ReportHttpPost(const QString &address, const QByteArray &body, const QString &contentType,
                                int timeoutMs);

// The address with one "?date=<date>" at its end: an earlier date suffix is
// replaced, so that changing the date keeps one date in the address.
QString AddressOnDate(const QString &address, const QString &dateText);

class TReportWebPage : public QWidget
{
    Q_OBJECT

public:
    TReportWebPage(IReportPageHost *host, QWidget *parent);

    THtmlFileView *Browser() const { return m_browser; }
    QCheckBox *OnDate() const { return m_onDate; }
    QDateEdit *DateBox() const { return m_date; }
    // "Адрес Get" and "Адрес отправки".
    QLineEdit *GetAddressBox() const { return m_get; }
    QLineEdit *PostAddressBox() const { return m_post; }
    QAction *Action(const QString &name) const;

    // "<F>" of the page's files: the report folder and the form name, as a
    // path of this system.
    QString FileBase() const;

    // The document of main dataset 1, saved as "<F>.xml"; with transform and
    // a "style.xsl" in the report folder it is turned into "<F>.html", which
    // the browser then shows, otherwise the browser shows "<F>.xml". Nothing
    // happens while the dataset has no rows.
    void BuildWebPage(bool transform);
    // The runner's refresh on this page.
    void Refresh() { BuildWebPage(false); }
    // "Получить": the datasets opened again from their scripts, which read
    // the "Адрес Get" address through the web variables.
    void GetData();
    // The date box changed: with "На дату" ticked the address asks for it.
    void DateChanged();
    // "Сохранить": the save dialog, then SaveWebDocument.
    void SaveWeb();
    // The document shown, read as XML and written to fileName; nothing while
    // the browser shows none.
    void SaveWebDocument(const QString &fileName);
    // "Отправить": the document shown, posted to "Адрес отправки".
    void Post();

    // The date text of the "?date=" suffix and of the archive name.
    static QString DateText(const QDate &date);

private:
    QAction *AddAction(QToolBar *bar, const char *name, const QString &caption, const QString &hint,
                       void (TReportWebPage::*run)());
    // The document at the browser's location, read with document type
    // declarations refused; raises with the reader's text.
    QByteArray ShownDocumentXml() const;
    // After a confirmed sending: the ".upd" script's SQL run and committed,
    // then the archive copy.
    void ConfirmSending();
    QString ReportsConstantFolder() const;

    IReportPageHost *m_host;
    THtmlFileView *m_browser;
    QCheckBox *m_onDate;
    QDateEdit *m_date;
    QLineEdit *m_get;
    QLineEdit *m_post;
};
