#pragma once

// The rate page of a date and the rate loaders: the page in a browser
// control, the loader run for that date, its output in a log and its rates
// imported.

#include "form_base_db.h"
#include "fw_types.h"

#include <memory>

class IPageView;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFormBrowserKurs : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormBrowserKurs, TFormBaseDB)

public:
    explicit TFormBrowserKurs(QWidget *owner = nullptr);
    ~TFormBrowserKurs() override;
    static int GetTreeID() { return 6066; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    // The node's address prefix followed by the date as "YYYY-MM-DD".
    QString PageAddress() const;
    TDateTime Date() const;
    void SetDate(TDateTime date);
    // "Загрузить": the loader of the chosen kind for the date, then the import.
    bool LoadExecute();

    IPageView *edBrowser() const { return m_browser.get(); }
    QPlainTextEdit *mViewResult;
    QToolButton *btBack;
    QToolButton *btForward;
    QToolButton *btRefresh;
    QLineEdit *edUrl;
    QDateEdit *edDate;
    QComboBox *dxBarListKursTypes;
    QComboBox *dxBarNewCurrency;
    QPushButton *dxBarButton1;

protected:
    void FormShow() override;

private:
    void NavigateToDate();

    std::unique_ptr<IPageView> m_browser;
};

void RegisterRateBrowser();
