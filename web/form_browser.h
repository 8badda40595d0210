#pragma once

#include "form_base_db.h"

#include <QPointer>
#include <QWebEngineView>

class QAction;
class QLineEdit;
class QMenu;
class QProgressBar;
class QToolBar;
class TFormBrowser;

// The page view of a browser form: a page asking for a new window asks the form.
class TBrowserView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit TBrowserView(TFormBrowser *form, QWidget *parent = nullptr);

protected:
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
    TFormBrowser *m_form;
};

// Pages of the organisation's web application, help pages and news inside the
// program: a data form holding a web view under the bar "Панель адреса".
class TFormBrowser : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormBrowser, TFormBaseDB)

public:
    explicit TFormBrowser(QWidget *owner = nullptr);
    ~TFormBrowser() override;

    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.4$ "); }

    // The address the form opens: the FilterName of its task-tree node.
    virtual QString GetStartURL();
    // The web application's document address for an address: "http://" (or
    // "https://" for such an address), "www" when the address has it, the
    // rest up to its first "/", "Default.aspx?", the whole rest with "." as
    // "=" and "/" as "&", then "&AUTOLOG=TRUE&AUTOLOGPG=DOC_EDIT" or "=DOC_VIEW".
    virtual QString BuildDocumentURL(const QString &address, bool edit);

    // Puts the start address into the address box and goes there; the main
    // window calls it when it brings the form to the front, and the form on show.
    void NavigateBrowserForm();
    // Reloads the page once after the next completed navigation.
    void SetRefreshAfterNavigate(bool value) { m_refreshAfterNavigate = value; }
    bool RefreshAfterNavigate() const { return m_refreshAfterNavigate; }

    void ActivateFromTree() override;

    // "Редактировать": the current document in a modal auto-log browser for editing.
    void EditDocument();

    TBrowserView *edBrowser;
    QToolBar *barAddress;
    QAction *bbBack;
    QAction *bbForward;
    QAction *bbRefresh;
    QAction *bbPreview;
    QAction *bbPrint;
    QAction *bbEdit;
    QAction *bbFind;
    QLineEdit *beAddress;
    QLineEdit *beSearch;
    QProgressBar *piProgress;

    // What the view asks for a page that wants a new window.
    virtual QWebEngineView *NewWindowRequested(QWebEnginePage::WebWindowType type);

protected:
    void FormShow() override;
    // Goes to an address; the start address of an auto-log form is posted.
    virtual void Navigate(const QString &address);

private:
    void ShowLocation();
    void LoadFinished(bool ok);
    void UpdateHistoryButtons();
    void PrintPreview();
    void Print();
    void Find();

    bool m_refreshAfterNavigate = false;
    // The form was opened for a page's new window: that page, not the start
    // address, is what it shows.
    bool m_takesNewWindow = false;
};

// The browser of the web application: logs the user in with the account's web
// log-in, posted with the first navigation to the start address so that the
// password never shows in an address or the history.
class TFormBrowserAutoLog : public TFormBrowser
{
    Q_OBJECT
    FORM_CLASS(TFormBrowserAutoLog, TFormBrowser)

public:
    explicit TFormBrowserAutoLog(QWidget *owner = nullptr);
    ~TFormBrowserAutoLog() override;

    static QString GetRevision() { return TFormBrowser::GetRevision() + QStringLiteral("$Revision:1.3$ "); }

    // The node's address followed by "&user=" and "&info=" with the account's
    // name and description, percent-encoded.
    QString GetStartURL() override;
    // The root's help address, the node's number, "/", the page name of the
    // current location and ".html".
    QString GetHelpURL() const override;

    // The form's own menu, which a right click in the page opens.
    QMenu *pmBrowser;

protected:
    void FormShow() override;
    void Navigate(const QString &address) override;

private:
    bool m_loggedIn = false;
};

// The help browser F1 opens: the help address of the form asking, as a
// document for viewing.
class TFormBrowserAutoLogHelp : public TFormBrowserAutoLog
{
    Q_OBJECT
    FORM_CLASS(TFormBrowserAutoLogHelp, TFormBrowserAutoLog)

public:
    explicit TFormBrowserAutoLogHelp(QWidget *owner = nullptr);

    static QString GetRevision() { return TFormBrowserAutoLog::GetRevision() + QStringLiteral("$Revision:1.0$ "); }

    // Empty when the help address is no web address (a bare page name, as
    // without the root's help server); the form then says so in its page.
    QString GetStartURL() override;

protected:
    void Navigate(const QString &address) override;
};

// What the help page says when there is no help server to ask.
inline const QString HelpAddressHint =
    QStringLiteral("Укажите адрес сервера справки (например, http://help.example/korvel/) в поле \"Ссылка помощь\" "
                   "корня дерева задач.");

// The page name of a location as help addresses use it: the location up to
// its first "aspx", without any "http://www.", "/" as "_", no ".".
QString BrowserHelpPageName(const QString &location);

// Registers the three browsers in the form registry ("Браузер", "Браузер",
// "Справка").
void RegisterBrowserForms();
