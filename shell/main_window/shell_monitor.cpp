/*
 * Supplies a window that logs database requests, a list of the numbered tree nodes, an about box,
 * and the registration of the first two as form classes. Showing the monitor points the global
 * SQLMonitorProc at it. Each report then goes through LogReport, which stores a log line together
 * with its details, and selecting a line copies both into the memo. The hook and g_monitor are set
 * together on show and cleared together by StopMonitoring, which runs on an accepted close and on
 * destruction. The node list and the about box share none of this state.
 */
#include "main_window/shell_monitor.h"

#include "form_registry.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "login/shell_config.h"
#include "session/shell_constants.h"
#include "../public/shell_tree.h"

#include <QAction>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The monitor shown last, which is the one the hook reports to; null when none is recording. The
// pointer does not own the window.
TFormMonitor *g_monitor = nullptr;
// Item data role, in column 0, under which a log line keeps its detail lines as a string list.
constexpr int DetailsRole = Qt::UserRole + 1;

// A value the monitor never shows: a password (by its parameter's name) or
// the stored value of a constant kept encoded.
bool IsSecretParam(const QString &name, TFWObject *object)
{
    // Matches anywhere in the name and in either case, so "UserPassword" is caught as well as
    // "PASS".
    if (name.contains(QStringLiteral("PASS"), Qt::CaseInsensitive))
        return true;
    // A null object or one of another type fails the cast and leaves the value readable. The two
    // names below must match in full, apart from case.
    auto *constant = dynamic_cast<TpdConstants *>(object);
    return constant && constant->IsEncoded() != 0 &&
           (name.compare(QStringLiteral("fvalue"), Qt::CaseInsensitive) == 0 ||
            name.compare(QStringLiteral("Value"), Qt::CaseInsensitive) == 0);
}

bool IsSimpleValue(const QVariant &value)
{
    // Empty values count as simple, so a parameter without a value still gets its line instead of
    // vanishing from the details.
    if (!value.isValid() || value.isNull())
        return true;
    if (Variant::IsArray(value) || value.typeId() == QMetaType::QByteArray)
        return false;
    return Variant::IsNumeric(value) || Variant::IsString(value) || value.typeId() == QMetaType::Bool ||
           value.typeId() == qMetaTypeId<TDateTime>() || value.typeId() == QMetaType::QDate ||
           value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QTime;
}

} // namespace

// Builds the detail lines of one report: four about the object when it is a TPDObject, then one
// for each simple parameter in the container's order. The caption appears only among the object's
// four. Parameters id = 5 and PASSWORD = "x" give "id = 5" and "PASSWORD = *".
QStringList MonitorDetails(const QString &caption, const TSQLMonitorParams *params, TFWObject *object)
{
    QStringList details;
    if (auto *pd = dynamic_cast<TPDObject *>(object)) {
        details << QStringLiteral("ID =") + IDToStr(pd->GetID())
                << QStringLiteral("Changetime =") + DateTimeToStr(pd->GetChangeTime())
                << QStringLiteral("Owner =") + pd->GetOwner() << QStringLiteral("FileName =") + caption;
    }
    if (params) {
        for (const auto &[name, value] : *params) {
            if (!IsSimpleValue(value))
                continue;
            // An empty secret is not starred, so the log still tells a password that was passed
            // from one that was left empty.
            const QString text = IsSecretParam(name, object) && !Variant::IsEmpty(value) ? QStringLiteral("*")
                                                                                         : Variant::ToString(value);
            details << name + QStringLiteral(" = ") + text;
        }
    }
    return details;
}

// --- monitor ---

TFormMonitor::TFormMonitor(QWidget *owner) : TFormBaseFMdi(owner)
{
    setWindowTitle(QStringLiteral("Монитор запросов к базе"));
    auto *layout = new QVBoxLayout(this);
    auto *toolbar = new QToolBar(this);
    m_toggle = toolbar->addAction(QStringLiteral("Старт/стоп мониторинг"));
    m_toggle->setObjectName(QStringLiteral("aStartStop"));
    m_toggle->setCheckable(true);
    m_toggle->setChecked(true);
    QAction *clear = toolbar->addAction(QStringLiteral("Очистить"));
    clear->setObjectName(QStringLiteral("aClear"));
    connect(clear, &QAction::triggered, this, [this] { ClearLog(); });
    layout->addWidget(toolbar);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    m_log = new QTreeWidget(splitter);
    m_log->setObjectName(QStringLiteral("LogView"));
    m_log->setRootIsDecorated(false);
    m_log->setHeaderLabels({QStringLiteral("Сообщение"), QStringLiteral("Сессия")});
    connect(m_log, &QTreeWidget::currentItemChanged, this, [this] { ShowLine(); });
    m_memo = new QPlainTextEdit(splitter);
    m_memo->setObjectName(QStringLiteral("Memo"));
    // Focus changes of the memo reach only the memo itself, so the form needs the filter to reset
    // or refresh the caret label.
    m_memo->installEventFilter(this);
    connect(m_memo, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // ShowLine refills the memo and can move its cursor while the focus is elsewhere; the
        // label must then stay at zero.
        if (m_memo->hasFocus())
            ShowCaret();
    });
    layout->addWidget(splitter, 1);
    m_caret = new QLabel(QStringLiteral("Line: 0,  Col: 0"), this);
    m_caret->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(m_caret);
}

TFormMonitor::~TFormMonitor()
{
    // The window can be destroyed without a close, and the hook holds this pointer, so it has to
    // be released here. The log and memo still exist at this point, because QWidget deletes its
    // children later.
    StopMonitoring();
}

TFormMonitor *TFormMonitor::Current()
{
    return g_monitor;
}

void TFormMonitor::showEvent(QShowEvent *event)
{
    TFormBaseFMdi::showEvent(event);
    g_monitor = this;
    // A monitor shown later takes the hook over from an earlier one. Showing the same monitor
    // again just installs an equal hook and keeps its log.
    SQLMonitorProc = [this](TFWObject *sender, const QString &text, const QString &caption,
                            const TSQLMonitorParams *params,
                            TFWObject *object) { LogReport(sender, text, caption, params, object); };
}

void TFormMonitor::closeEvent(QCloseEvent *event)
{
    // The base class goes first because it may refuse the close; a refused close leaves the
    // recording running.
    TFormBaseFMdi::closeEvent(event);
    if (event->isAccepted())
        StopMonitoring();
}

void TFormMonitor::StopMonitoring()
{
    // Keeps a monitor that has lost the hook from switching off its successor, and makes the
    // second call, from the destructor after a close, do nothing.
    if (g_monitor != this)
        return;
    ClearLog();
    SQLMonitorProc = nullptr;
    g_monitor = nullptr;
}

// Gives the sender's class name and its one-based place among the sessions of its object factory.
// Children of other types are not counted: for session, other object, session, the last one gets
// 2. A sender that is no session, or is not found there, gets 0.
QString TFormMonitor::SessionText(TFWObject *sender)
{
    if (!sender)
        return QString();
    int position = 0;
    if (auto *session = dynamic_cast<TDMSession *>(sender)) {
        int index = 0;
        for (TFWObject *child : session->GetObjectFactory()->Children()) {
            if (!dynamic_cast<TDMSession *>(child))
                continue;
            ++index;
            if (child == sender) {
                position = index;
                break;
            }
        }
    }
    return sender->ClassName() + QLatin1Char(' ') + QString::number(position);
}

void TFormMonitor::LogReport(TFWObject *sender, const QString &text, const QString &caption,
                             const TSQLMonitorParams *params, TFWObject *object)
{
    // Reports that arrive while the button is off are dropped, not kept for later.
    if (!m_toggle->isChecked())
        return;
    // When the form sits inside another widget, that container is what has to come to the front.
    if (QWidget *window = parentWidget() ? parentWidget() : this)
        window->raise();
    auto *line = new QTreeWidgetItem(m_log, {text, SessionText(sender)});
    // The parameters and the object belong to the caller, so they are turned into text now and no
    // pointer to them is kept.
    line->setData(0, DetailsRole, MonitorDetails(caption, params, object));
    // Making the line current triggers ShowLine, so the details must already be stored in it.
    m_log->setCurrentItem(line);
}

QStringList TFormMonitor::Details(int line) const
{
    QTreeWidgetItem *item = m_log->topLevelItem(line);
    // A line number out of range yields a null item and so an empty list.
    return item ? item->data(0, DetailsRole).toStringList() : QStringList();
}

void TFormMonitor::ClearLog()
{
    m_log->clear();
    m_memo->clear();
}

void TFormMonitor::ShowLine()
{
    QTreeWidgetItem *item = m_log->currentItem();
    if (!item) {
        m_memo->clear();
        return;
    }
    // The empty string puts a blank line between the request text and its details.
    QStringList lines{item->text(0), QString()};
    lines << item->data(0, DetailsRole).toStringList();
    m_memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFormMonitor::ShowCaret()
{
    const QTextCursor cursor = m_memo->textCursor();
    // Qt counts blocks and positions from 0, so the start of the text reads "Line: 1,  Col: 1";
    // the zeros are left to mean that the memo has no focus.
    m_caret->setText(QStringLiteral("Line: ") + QString::number(cursor.blockNumber() + 1) + QStringLiteral(",  Col: ") +
                     QString::number(cursor.positionInBlock() + 1));
}

bool TFormMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_memo) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease: ShowCaret(); break;
        case QEvent::FocusOut: m_caret->setText(QStringLiteral("Line: 0,  Col: 0")); break;
        default: break;
        }
    }
    // The filter only observes: the memo's events also go on to the base class, which decides
    // whether they are consumed.
    return TFormBaseFMdi::eventFilter(watched, event);
}

// --- numbered nodes ---

TFormDictionaryNum::TFormDictionaryNum(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdTree::Class());
    ListController().SetListClass(&TpdTreeList::Class());
    setWindowTitle(QStringLiteral("Номера справочников"));
    ListController().ListNumber = 1;
    AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Номер"), QStringLiteral("Num"));
    for (const QString &field : {QStringLiteral("Dll"), QStringLiteral("Form"), QStringLiteral("Dat"),
                                 QStringLiteral("ParentNum"), QStringLiteral("FilterName"), QStringLiteral("Order")})
        AddDesignedColumn(field, field);
    AddDesignedColumn(QStringLiteral("Описание"), QStringLiteral("Description"));
    for (const auto &[caption, field] : {std::pair{QStringLiteral("Пользователь"), QStringLiteral("Owner")},
                                         std::pair{QStringLiteral("Changetime"), QStringLiteral("ChangeTime")}}) {
        // These two columns exist in the grid but start hidden.
        const int column = AddDesignedColumn(caption, field);
        Grid()->SetColumnVisible(column, false);
    }
    // The list is for looking only: the four changing commands get an empty handler, and their
    // actions are hidden where they exist.
    for (TListAction action : {TListAction::Insert, TListAction::Edit, TListAction::Delete, TListAction::Copy}) {
        SetActionHandler(action, {});
        if (QAction *item = ListAction(action))
            item->setVisible(false);
    }
}

class TFormDictionaryNum::TBehaviour : public TFormBehaviour<TFormDictionaryNum, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: every numbered node; 2: the nodes of the number in the filter value.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormDictionaryNum::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormDictionaryNum::TBehaviour::CreateNumberedList()
{
    // List number 0 is treated as 1. For number 2 a filter value of "12" selects the nodes
    // numbered 12, while missing parameters or text that is no number select number 0. Any other
    // list number gives no list.
    switch (List().ListNumber) {
    case 0:
    case 1: return TpdTreeList::CreateNumbered(List().Session());
    case 2: {
        TParamsCxGrid *params = List().Params();
        return TpdTreeList::CreateByNum(List().Session(), params ? params->FilterValue.toInt() : 0);
    }
    default: return nullptr;
    }
}

// --- about box ---

TFormAbout::TFormAbout(QWidget *owner) : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
{
    setWindowTitle(QStringLiteral("О программе"));
    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setPixmap(windowIcon().pixmap(64, 64));
    layout->addWidget(picture, 0, Qt::AlignCenter);
    auto *product = new QLabel(QStringLiteral("Корвел"), this);
    QFont big = product->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    product->setFont(big);
    layout->addWidget(product, 0, Qt::AlignCenter);
    layout->addWidget(new QLabel(QStringLiteral("Пакет прикладных программ"), this), 0, Qt::AlignCenter);
    const QString address = SupportAddress();
    m_support = new QLabel(this);
    m_support->setObjectName(QStringLiteral("lblSupport"));
    // The address goes into rich text, so it is escaped first; without an address the label stays
    // empty.
    if (!address.isEmpty())
        m_support->setText(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(address.toHtmlEscaped()));
    m_support->setTextFormat(Qt::RichText);
    // With this on, QLabel would open the link itself and not emit linkActivated.
    m_support->setOpenExternalLinks(false);
    connect(m_support, &QLabel::linkActivated, this,
            [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    layout->addWidget(m_support, 0, Qt::AlignCenter);
    // The size must be final before centring. On a free area of 1920 by 1040 at the origin, a 300
    // by 200 box moves to 959 - 149 = 810 and 519 - 99 = 420.
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Reads the settings file on each call. Trimming makes a value of blanks count as no address.
QString TFormAbout::SupportAddress()
{
    return TIniFile(ProgramFilePath(QStringLiteral("Settings.ini")))
        .ReadString(QStringLiteral("Main"), QStringLiteral("SupportMail"))
        .trimmed();
}

void TFormAbout::keyPressEvent(QKeyEvent *event)
{
    // Any key, Escape included, closes the box with the accepted result, as QDialog's own key
    // handling is not called.
    event->accept();
    accept();
}

// The label's geometry and the event position are both in the dialog's coordinates. With no
// address shown, a click on the label's area closes the box like a click elsewhere.
void TFormAbout::mousePressEvent(QMouseEvent *event)
{
    // A click on the address opens the mail program, not the close.
    if (m_support->geometry().contains(event->position().toPoint()) && !m_support->text().isEmpty()) {
        QDialog::mousePressEvent(event);
        return;
    }
    event->accept();
    accept();
}

// Looks each name up before registering it, so a repeated call changes nothing and a class already
// registered under that name stays in place.
void RegisterShellMonitor()
{
    if (!FindFormClass(QStringLiteral("TFormMonitor")))
        RegisterFormClass(TFormMonitor::Class(), QString());
    if (!FindFormClass(QStringLiteral("TFormDictionaryNum")))
        RegisterFormClass(TFormDictionaryNum::Class(), QString());
}
