/*
 * Shows the web page with the rates of a date and runs the loader that imports them. The date edit
 * drives both: a change of it builds a new address and navigates, and LoadExecute reads the same
 * date together with the two combo boxes. The page control reports back through callbacks that
 * keep the address line and the history buttons in step with it. FormShow sets the starting
 * choices and opens the first page.
 */
#include "rates/ref_rate_browser.h"

#include "form_browser_services.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "rates/ref_rate_loader.h"
#include "shell_session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TFormBrowserKurs::TFormBrowserKurs(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Курсы валют"));
    auto *layout = new QVBoxLayout(ClientArea());
    auto *bar = new QHBoxLayout;
    auto tool = [&](const char *name, const QString &caption) {
        auto *button = new QToolButton(ClientArea());
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        bar->addWidget(button);
        return button;
    };
    btBack = tool("btBack", QStringLiteral("Назад"));
    btForward = tool("btForward", QStringLiteral("Вперед"));
    btRefresh = tool("btRefresh", QStringLiteral("Обновить"));
    // Disabled until OnHistoryChanged reports that there is a page to go to.
    btBack->setEnabled(false);
    btForward->setEnabled(false);
    bar->addWidget(new QLabel(QStringLiteral("Адрес"), ClientArea()));
    edUrl = new QLineEdit(ClientArea());
    edUrl->setObjectName(QStringLiteral("edUrl"));
    // The line only displays the address; navigation goes through the date and the buttons.
    edUrl->setReadOnly(true);
    bar->addWidget(edUrl, 1);
    layout->addLayout(bar);

    auto *load = new QHBoxLayout;
    load->addWidget(new QLabel(QStringLiteral("На дату"), ClientArea()));
    edDate = new QDateEdit(ClientArea());
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setCalendarPopup(true);
    edDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    load->addWidget(edDate);
    load->addWidget(new QLabel(QStringLiteral("Тип курса"), ClientArea()));
    dxBarListKursTypes = new QComboBox(ClientArea());
    dxBarListKursTypes->setObjectName(QStringLiteral("dxBarListKursTypes"));
    // LoadExecute tests for index 1, so the monthly kind must stay second in this list.
    dxBarListKursTypes->addItems({QStringLiteral("Ежедневные"), QStringLiteral("Ежемесячные")});
    load->addWidget(dxBarListKursTypes);
    load->addWidget(new QLabel(QStringLiteral("Валюты"), ClientArea()));
    dxBarNewCurrency = new QComboBox(ClientArea());
    dxBarNewCurrency->setObjectName(QStringLiteral("dxBarNewCurrency"));
    dxBarNewCurrency->setToolTip(QStringLiteral("Создавать новые валюты"));
    // Index 1 again means yes in LoadExecute; the order of the two items matters.
    dxBarNewCurrency->addItems({QStringLiteral("Не создавать"), QStringLiteral("Создавать")});
    load->addWidget(dxBarNewCurrency);
    dxBarButton1 = new QPushButton(QStringLiteral("Загрузить"), ClientArea());
    dxBarButton1->setObjectName(QStringLiteral("dxBarButton1"));
    // In a dialog, Enter pressed in another control would otherwise be able to press this button
    // and start a load.
    dxBarButton1->setAutoDefault(false);
    load->addWidget(dxBarButton1);
    load->addStretch(1);
    layout->addLayout(load);

    auto *splitter = new QSplitter(Qt::Vertical, ClientArea());
    m_browser = CreatePageView(splitter);
    m_browser->Widget()->setObjectName(QStringLiteral("edBrowser"));
    splitter->addWidget(m_browser->Widget());
    mViewResult = new QPlainTextEdit(splitter);
    mViewResult->setObjectName(QStringLiteral("mViewResult"));
    mViewResult->setToolTip(QStringLiteral("Лог"));
    mViewResult->setReadOnly(true);
    splitter->addWidget(mViewResult);
    layout->addWidget(splitter, 1);

    m_browser->OnLocationChanged = [this](const QString &location) { edUrl->setText(location); };
    m_browser->OnHistoryChanged = [this](bool back, bool forward) {
        btBack->setEnabled(back);
        btForward->setEnabled(forward);
    };
    connect(btBack, &QToolButton::clicked, this, [this] { m_browser->Back(); });
    connect(btForward, &QToolButton::clicked, this, [this] { m_browser->Forward(); });
    connect(btRefresh, &QToolButton::clicked, this, [this] { m_browser->Reload(); });
    // Connected after the edit is built, so the constructor itself opens no page.
    connect(edDate, &QDateEdit::dateChanged, this, [this] { Guarded([this] { NavigateToDate(); }); });
    connect(dxBarButton1, &QPushButton::clicked, this, [this] { Guarded([this] { LoadExecute(); }); });
}

// Defined here because the header only forward-declares IPageView, and unique_ptr needs the
// complete type to destroy it.
TFormBrowserKurs::~TFormBrowserKurs() = default;

TDateTime TFormBrowserKurs::Date() const
{
    return TDateTime::fromDate(edDate->date());
}

void TFormBrowserKurs::SetDate(TDateTime date)
{
    // A date that differs from the current one fires dateChanged and so opens its page; the same
    // date again does nothing.
    edDate->setDate(date.date());
}

QString TFormBrowserKurs::PageAddress() const
{
    // Without a tree node the prefix is empty.
    return KursPageAddress(TreeNode() ? TreeNode()->FilterName() : QString(), Date());
}

void TFormBrowserKurs::FormShow()
{
    TFormBaseDB::FormShow();
    dxBarListKursTypes->setCurrentIndex(0);
    dxBarNewCurrency->setCurrentIndex(0);
    const TDateTime work = GetDateWork();
    // The blocker stops the date edit from navigating by itself. The explicit call below then
    // opens the page exactly once, even when the new date equals the one already shown.
    const QSignalBlocker block(edDate);
    // A working date of zero or less counts as not set, and today is used.
    edDate->setDate(work.value() > 0 ? work.date() : QDate::currentDate());
    NavigateToDate();
}

void TFormBrowserKurs::NavigateToDate()
{
    const QString address = PageAddress();
    // Shown at once; OnLocationChanged replaces it when the control reports where it really is.
    edUrl->setText(address);
    m_browser->Navigate(address);
}

bool TFormBrowserKurs::LoadExecute()
{
    TKursLoaderRun run;
    run.Session = GetSession();
    run.Date = Date();
    run.Monthly = dxBarListKursTypes->currentIndex() == 1;
    run.CreateNew = dxBarNewCurrency->currentIndex() == 1;
    // The run starts from the text already on display, so the loader has the earlier log in hand
    // when it adds to it. If it throws, the view keeps its old text.
    QString log = mViewResult->toPlainText();
    const bool ok = RunKursLoader(run, log);
    mViewResult->setPlainText(log);
    return ok;
}

void RegisterRateBrowser()
{
    RegisterFormClass(TFormBrowserKurs::Class(), QStringLiteral("Браузер - курсы валют"));
}
