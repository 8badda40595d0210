#pragma once

// A browser view for pages made from files that come from other offices:
// local files only (a remote address loads nothing and a link to one is not
// followed), no scripts, no plug-ins. QTextBrowser runs no script at all.

#include <QTextBrowser>

class THtmlFileView : public QTextBrowser
{
public:
    explicit THtmlFileView(QWidget *parent = nullptr);

    // Shows the page of a local file; a missing file shows a short text
    // saying so.
    void ShowFile(const QString &fileName);
    // Shows a plain text (a message in place of a page).
    void ShowText(const QString &text);
    // The file shown; empty after a text.
    QString CurrentFile() const { return m_file; }

    // Whether the view would load the address: local files only.
    static bool IsAllowedUrl(const QUrl &url);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QString m_file;
};
