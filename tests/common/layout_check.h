#pragma once

// Geometry checks of a shown window, for the offscreen platform: every text
// the window shows fits its widget, an editor of a form row takes the row's
// width, no editor or grid column is squeezed to a sliver, nothing lies
// outside the window, and the window is at least as large as its contents
// need. A test shows the window, lets it settle and asks for the problems;
// an empty list passes. Run with the larger font (TLargerFont) as well.
//
// With KORVEL_SCREENSHOT_DIR set, the window is also rendered to
// <dir>/<name>.png, to be looked at by eye.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStringList>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

namespace layout_check {

// Narrowest an editor may be: room for a few characters and its button.
constexpr int MinEditorWidth = 60;
// Narrowest the stretched last column of a grid may be.
constexpr int MinStretchedColumn = 80;

inline QString Describe(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char(' ') + widget->objectName();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text += QStringLiteral(" \"") + label->text().left(40) + QLatin1Char('"');
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text += QStringLiteral(" \"") + button->text() + QLatin1Char('"');
    return text;
}

// Widgets inside an item view (cell editors, headers) follow the view's own rules.
inline bool InsideItemView(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(up))
            return true;
    }
    return false;
}

inline void Settle(QWidget *window)
{
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        if (window->layout())
            window->layout()->activate();
    }
}

inline void SaveScreenshot(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty() || name.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace layout_check

inline QStringList LayoutProblems(QWidget *window, const QString &name = QString())
{
    using namespace layout_check;
    Settle(window);
    SaveScreenshot(window, name);
    QStringList problems;
    const QSize minimum = window->minimumSizeHint();
    if (window->width() < minimum.width() || window->height() < minimum.height())
        problems << QStringLiteral("the window is %1x%2, its contents need %3x%4")
                        .arg(window->width())
                        .arg(window->height())
                        .arg(minimum.width())
                        .arg(minimum.height());
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisibleTo(window) || widget->isWindow() || InsideItemView(widget, window))
            continue;
        const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (!window->rect().contains(inWindow) && widget->parentWidget() == window)
            problems << Describe(widget) + QStringLiteral(" lies outside the window");
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height() + 1)
                    problems << Describe(label) + QStringLiteral(" cuts its lines: needs %1 px height, has %2")
                                                      .arg(label->heightForWidth(label->width()))
                                                      .arg(label->height());
            } else if (label->sizeHint().width() > label->width() + 1) {
                problems << Describe(label) + QStringLiteral(" cuts its text: needs %1 px, has %2")
                                                  .arg(label->sizeHint().width())
                                                  .arg(label->width());
            }
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // A tool button that shows only its picture (as the buttons inside
            // a line edit do) has no caption to cut.
            const auto *tool = qobject_cast<QToolButton *>(button);
            if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width() + 1)
                problems << Describe(button) + QStringLiteral(" cuts its caption: needs %1 px, has %2")
                                                   .arg(button->sizeHint().width())
                                                   .arg(button->width());
        } else if (auto *box = qobject_cast<QGroupBox *>(widget)) {
            if (box->minimumSizeHint().width() > box->width() + 1)
                problems << Describe(box) + QStringLiteral(" cuts its title or contents");
        } else if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget)
                   || qobject_cast<QAbstractSpinBox *>(widget)) {
            // A line edit inside a combo box or spin box is measured with it.
            if (qobject_cast<QComboBox *>(widget->parentWidget()) || qobject_cast<QAbstractSpinBox *>(widget->parentWidget()))
                continue;
            if (widget->width() < MinEditorWidth)
                problems << Describe(widget) + QStringLiteral(" is %1 px wide").arg(widget->width());
        } else if (auto *table = qobject_cast<QTableView *>(widget)) {
            QHeaderView *header = table->horizontalHeader();
            int last = -1;
            for (int section = 0; section < header->count(); ++section) {
                if (!header->isSectionHidden(section))
                    last = section;
            }
            if (last >= 0 && header->stretchLastSection() && header->sectionSize(last) < MinStretchedColumn)
                problems << Describe(table) + QStringLiteral(": its last column is %1 px wide")
                                                  .arg(header->sectionSize(last));
        }
    }
    // An editor of a form row takes the row's width, unless it is fixed.
    const QList<QFormLayout *> forms = window->findChildren<QFormLayout *>();
    for (QFormLayout *form : forms) {
        const QRect area = form->contentsRect();
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
            QWidget *field = item ? item->widget() : nullptr;
            if (!field || !field->isVisibleTo(window) || field->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed
                || field->maximumWidth() < QWIDGETSIZE_MAX)
                continue;
            if (field->geometry().right() < area.right() - 2)
                problems << Describe(field) + QStringLiteral(" stops %1 px short of its row")
                                                  .arg(area.right() - field->geometry().right());
        }
    }
    return problems;
}

// The application's font made larger for the life of the object: windows
// created meanwhile are laid out for it.
class TLargerFont
{
public:
    explicit TLargerFont(double factor = 1.5) : m_saved(QApplication::font())
    {
        QFont larger = m_saved;
        if (larger.pointSizeF() > 0)
            larger.setPointSizeF(larger.pointSizeF() * factor);
        else
            larger.setPixelSize(qRound(larger.pixelSize() * factor));
        QApplication::setFont(larger);
    }
    ~TLargerFont() { QApplication::setFont(m_saved); }
    TLargerFont(const TLargerFont &) = delete;
    TLargerFont &operator=(const TLargerFont &) = delete;

private:
    QFont m_saved;
};
