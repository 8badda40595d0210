/*
 * Shows local pages or plain text, and tests addresses twice: once when a link is clicked, and
 * again in loadResource for whatever the browser asks for, pictures and style sheets included.
 */
#include "form_html_view.h"

#include <QFileInfo>
#include <QUrl>

THtmlFileView::THtmlFileView(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("WebBrowserLog"));
    setOpenExternalLinks(false);
    // Links are followed here, and only to local files.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (url.isRelative() || IsAllowedUrl(url))
            setSource(url);
    });
}

bool THtmlFileView::IsAllowedUrl(const QUrl &url)
{
    return url.isLocalFile() || (url.scheme().isEmpty() && !url.path().isEmpty() && url.host().isEmpty());
}

void THtmlFileView::ShowFile(const QString &fileName)
{
    m_file = fileName;
    if (!QFileInfo(fileName).isFile()) {
        setPlainText(QStringLiteral("Файл ") + fileName + QStringLiteral(" не найден"));
        return;
    }
    setSource(QUrl::fromLocalFile(fileName), QTextDocument::HtmlResource);
}

void THtmlFileView::ShowText(const QString &text)
{
    m_file.clear();
    setPlainText(text);
}

QVariant THtmlFileView::loadResource(int type, const QUrl &name)
{
    if (!IsAllowedUrl(name))
        return QVariant();
    return QTextBrowser::loadResource(type, name);
}
