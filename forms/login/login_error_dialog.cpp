/*
 * Turns a database error into a modal dialog and then a silent abort, so that code after the
 * failed call does not run. Session errors arrive through the installed IDBErrorUI object, which
 * picks a routine by the session's dialect; a refused log-in calls the same routines directly. A
 * routine passes on errors that are no engine errors, otherwise the dialog derives its short text
 * from the error's codes and keeps the full message in a memo. Installing remembers the error UI
 * found in place, and uninstalling needs that to restore it.
 */
#include "login_error_dialog.h"

#include "db/db_dialect.h"
#include "db/db_error.h"
#include "fw_services.h"
#include "login_frame.h"
#include "sql/sd_session.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// One language's set of texts. Both tables below fill it by position, so a field added or moved
// here needs the same change at the same place in each table; all fields are strings, and a
// mismatch would compile and show the wrong text.
struct TErrTexts
{
    QString caption, details, hide, unknown, foreignKey, loginIB, loginOra;
    // What the engine's codes tell of a log-in that was no password matter.
    QString heldByOther, notReadable, notOpened, readOnly, noRights, notDatabase, noServer;
};

const TErrTexts RussianErrTexts{
    QStringLiteral("Ошибка базы данных"),
    QStringLiteral("Подробно >>"),
    QStringLiteral("Скрыть <<"),
    QStringLiteral("Неизвестная ошибка"),
    QStringLiteral("Удаление невозможно! На запись имеются ссылки из других таблиц"),
    QStringLiteral("Неправильно введены имя и(или) пароль INTERBASE"),
    QStringLiteral("Неправильно введены имя и(или) пароль ORACLE"),
    QStringLiteral("Файл базы данных занят другой программой (возможно, уже запущенной копией этой программы)"),
    QStringLiteral("Файл базы данных не читается: по этому пути папка или неполный файл"),
    QStringLiteral("Не удаётся открыть файл базы данных: его нет или к нему нет доступа"),
    QStringLiteral("Файл базы данных доступен только для чтения"),
    QStringLiteral("Нет прав доступа"),
    QStringLiteral("Файл не является базой данных"),
    QStringLiteral("Нет связи с сервером базы данных"),
};

const TErrTexts EnglishErrTexts{
    QStringLiteral("Database error"),
    QStringLiteral("Details >>"),
    QStringLiteral("Hide <<"),
    QStringLiteral("Unknown error"),
    QStringLiteral("Cannot delete! The record has links from another tables"),
    QStringLiteral("The password or(and) name for INTERBASE has entered incorrectly"),
    QStringLiteral("The password or(and) name for ORACLE has entered incorrectly"),
    QStringLiteral("The database file is held by another program (perhaps a running copy of this one)"),
    QStringLiteral("The database file cannot be read: the path names a folder or an incomplete file"),
    QStringLiteral("The database file cannot be opened: it is missing or not accessible"),
    QStringLiteral("The database file is read-only"),
    QStringLiteral("No permission"),
    QStringLiteral("The file is not a database"),
    QStringLiteral("No connection to the database server"),
};

// More engine (GDS) codes of the status vector that name what went wrong.
namespace IBCode {
constexpr qint64 BadDbFormat = 335544323;   // isc_bad_db_format
constexpr qint64 NoPriv = 335544352;        // isc_no_priv
constexpr qint64 IOOpen = 335544734;        // isc_io_open_err
constexpr qint64 IORead = 335544736;        // isc_io_read_err
constexpr qint64 AlreadyOpened = 335545107; // isc_already_opened
} // namespace IBCode

// Native codes: InterBase SQLCODEs, Oracle error numbers.
constexpr int IBForeignKey = -530;
constexpr int IBLogin = -902;
constexpr int OraForeignKey = 2292;
constexpr int OraLogin = 1017;
// Gets the same text as OraLogin: both are answered as a wrong name or password.
constexpr int OraNotLoggedOn = 1012;

// Dynamic property of the details button that holds the dialog's state: 0 with the memo hidden, 1
// with it shown.
const char *const TagProperty = "tag";

// Rethrowing the current exception keeps its dynamic type, so handlers for derived classes still
// match. The plain throw serves calls made outside a handler; it copies the error as its static
// type, Exception, and loses whatever a derived class adds. Inside a handler, the exception being
// handled is the one that goes on, whatever was passed in.
[[noreturn]] void RaiseAgain(const Exception &error)
{
    if (std::current_exception())
        std::rethrow_exception(std::current_exception());
    throw error;
}

[[noreturn]] void ShowErrorDialog(TFormSqlSDErr::Kind kind, const EDBError &error)
{
    {
        // The inner block destroys the dialog before Abort raises its exception.
        TFormSqlSDErr dialog(kind, QApplication::activeWindow());
        dialog.SetError(error);
        dialog.exec();
    }
    Abort();
}

class TDBErrorDialogs : public IDBErrorUI
{
public:
    void ShowDatabaseError(TSDSession *session, const Exception &error) override
    {
        // No else is needed: OraErrorRoutine never returns, so an Oracle error cannot reach the
        // InterBase routine. Every other dialect is treated as InterBase.
        if (session->Dialect().GetKind() == TSQLDialect::Oracle)
            OraErrorRoutine(error);
        IBErrorRoutine(error);
    }

    void FatalDatabaseError(const QString &message) override
    {
        if (!IsConsoleRun())
            QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Ошибка"), message, QMessageBox::Ok);
        else
            ShowMsg(message);
        // Ends the process without unwinding the stack, so destructors of local objects in the
        // callers do not run.
        std::exit(1);
    }
};

// The single instance, created at first use. Install and Uninstall compare its address with the
// current error UI to tell whether these dialogs are in place.
TDBErrorDialogs &errorDialogs()
{
    static TDBErrorDialogs ui;
    return ui;
}

// Returns a reference to the stored pointer, so callers assign through it. It is null until the
// dialogs are installed and again after they are removed.
IDBErrorUI *&previousUI()
{
    static IDBErrorUI *ui = nullptr;
    return ui;
}

} // namespace

// --- dialog ---

TFormSqlSDErr::TFormSqlSDErr(Kind kind, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_english(LoginTextsEnglish()), m_errorMessage(new QLabel(this)),
      m_errText(new QPlainTextEdit(this)), m_btnOk(new QPushButton(QStringLiteral("OK"), this)),
      m_btnDetails(new QPushButton(this))
{
    const TErrTexts &texts = m_english ? EnglishErrTexts : RussianErrTexts;
    setObjectName(kind == InterBase ? QStringLiteral("FormSqlSDIBErr") : QStringLiteral("FormSqlSDORAErr"));
    setWindowTitle(texts.caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_errorMessage->setObjectName(QStringLiteral("ErrorMessage"));
    // Stands until SetError supplies a text.
    m_errorMessage->setText(texts.unknown);
    QFont bold = m_errorMessage->font();
    bold.setBold(true);
    m_errorMessage->setFont(bold);
    m_errorMessage->setAlignment(Qt::AlignCenter);
    m_errorMessage->setWordWrap(true);

    m_errText->setObjectName(QStringLiteral("ErrText"));
    m_errText->setReadOnly(true);
    m_errText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_errText->setVisible(false);

    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    m_btnDetails->setObjectName(QStringLiteral("btnDetails"));
    m_btnDetails->setText(texts.details);
    // Without this the button would become the default one when focused, and Enter would toggle
    // the details instead of pressing OK.
    m_btnDetails->setAutoDefault(false);
    m_btnDetails->setProperty(TagProperty, 0);
    connect(m_btnDetails, &QPushButton::clicked, this, &TFormSqlSDErr::btnDetailsClick);

    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(m_errorMessage, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnDetails);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(m_errText, 1);

    // The width has to be set before FitHeight, which works out how the short text wraps from the
    // current width.
    resize(420, CollapsedHeight);
    FitHeight(CollapsedHeight);
}

void TFormSqlSDErr::FitHeight(int usual)
{
    // Brings the layout up to date first, so that a memo just shown or hidden is counted
    // correctly. The height needed then follows from the wrapped label: with usual 116 and needed
    // 140 the dialog becomes 140 high, with needed 100 it stays at 116. A layout without
    // height-for-width reports -1, and the usual height wins.
    layout()->activate();
    const int needed = layout()->totalHeightForWidth(width());
    setFixedHeight(qMax(usual, needed));
}

// Codes are compared only within the dialog's own kind: 1017 gives the log-in text in an Oracle
// dialog but the unknown-error text in an InterBase one.
QString TFormSqlSDErr::TextForCode(int nativeCode) const
{
    const TErrTexts &texts = m_english ? EnglishErrTexts : RussianErrTexts;
    if (m_kind == InterBase) {
        if (nativeCode == IBForeignKey)
            return texts.foreignKey;
        if (nativeCode == IBLogin)
            return texts.loginIB;
    } else {
        if (nativeCode == OraForeignKey)
            return texts.foreignKey;
        if (nativeCode == OraLogin || nativeCode == OraNotLoggedOn)
            return texts.loginOra;
    }
    return texts.unknown;
}

QString TFormSqlSDErr::TextForError(const EDBError &error) const
{
    if (m_kind == InterBase) {
        // A refused log-in, a file held by another engine, a folder and a
        // read-only file all come as SQLCODE -902 or -551: the engine's own
        // codes tell them apart.
        const TErrTexts &texts = m_english ? EnglishErrTexts : RussianErrTexts;
        // The order of these tests decides when a status vector carries several codes: the first
        // match wins, so a refused log-in comes before everything else.
        if (error.HasGDSCode(DBErrorCode::Login))
            return texts.loginIB;
        if (error.HasGDSCode(IBCode::AlreadyOpened))
            return texts.heldByOther;
        // The general I/O code says too little alone, so each of these two tests also wants the
        // code of the failed operation. IOError with IORead gives notReadable, IOError with IOOpen
        // gives notOpened, and IOError with neither goes on to the tests below.
        if (error.HasGDSCode(DBErrorCode::IOError) && error.HasGDSCode(IBCode::IORead))
            return texts.notReadable;
        if (error.HasGDSCode(DBErrorCode::IOError) && error.HasGDSCode(IBCode::IOOpen))
            return texts.notOpened;
        if (error.HasGDSCode(IBCode::BadDbFormat))
            return texts.notDatabase;
        if (error.HasGDSCode(DBErrorCode::NetworkError))
            return texts.noServer;
        // The engine names the access it refused; "read-write" on the
        // database is the file's own protection.
        if (error.HasGDSCode(IBCode::NoPriv))
            return error.message().contains(QStringLiteral("read-write access to database")) ? texts.readOnly
                                                                                               : texts.noRights;
    }
    // Oracle errors come straight here, as do InterBase errors with none of the codes above. For
    // those, -530 still gives the foreign-key text and -902 the log-in text.
    return TextForCode(error.SQLCode());
}

void TFormSqlSDErr::SetError(const EDBError &error)
{
    m_errText->setPlainText(error.message());
    m_errorMessage->setText(TextForError(error));
}

void TFormSqlSDErr::SetError(int nativeCode, const QString &message)
{
    m_errText->setPlainText(message);
    m_errorMessage->setText(TextForCode(nativeCode));
    FitHeight(m_btnDetails->property(TagProperty).toInt() == 1 ? ExpandedHeight : CollapsedHeight);
}

void TFormSqlSDErr::btnDetailsClick()
{
    const TErrTexts &texts = m_english ? EnglishErrTexts : RussianErrTexts;
    // The stored state is the one before the click: 0 means the memo is hidden, so this click
    // opens it, changes the caption to "hide", stores 1 and fits the height to at least 308. The
    // next click reverses all of it.
    const bool expand = m_btnDetails->property(TagProperty).toInt() == 0;
    m_btnDetails->setText(expand ? texts.hide : texts.details);
    m_btnDetails->setProperty(TagProperty, expand ? 1 : 0);
    m_errText->setVisible(expand);
    // Comes after setVisible, because the height needed depends on whether the memo takes part in
    // the layout.
    FitHeight(expand ? ExpandedHeight : CollapsedHeight);
}

// --- error routines ---

void IBErrorRoutine(const Exception &error)
{
    // The pointer form of the cast gives null for another error type instead of throwing.
    const auto *engine = dynamic_cast<const EDBError *>(&error);
    if (!engine)
        RaiseAgain(error);
    // The console errors are plain Exception objects: the message survives, but the engine codes
    // do not reach the caller. A foreign-key error puts the Russian explanation before the
    // server's message, whatever the locale.
    if (IsConsoleRun()) {
        if (engine->SQLCode() == IBForeignKey)
            throw Exception(RussianErrTexts.foreignKey + QStringLiteral("\n\r") + error.message());
        throw Exception(error.message());
    }
    ShowErrorDialog(TFormSqlSDErr::InterBase, *engine);
}

void OraErrorRoutine(const Exception &error)
{
    const auto *engine = dynamic_cast<const EDBError *>(&error);
    if (!engine)
        RaiseAgain(error);
    ShowErrorDialog(TFormSqlSDErr::Oracle, *engine);
}

void InstallDBErrorDialogs()
{
    // A second call must change nothing: it would store these dialogs as their own predecessor,
    // and the UI to restore would be lost.
    if (DBErrorUI() == &errorDialogs())
        return;
    previousUI() = DBErrorUI();
    SetDBErrorUI(&errorDialogs());
}

void UninstallDBErrorDialogs()
{
    // When another UI has been set since, it stays in place and the remembered one is kept.
    if (DBErrorUI() != &errorDialogs())
        return;
    SetDBErrorUI(previousUI());
    previousUI() = nullptr;
}
