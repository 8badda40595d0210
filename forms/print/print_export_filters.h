#pragma once

#include "print_output.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TDMSession;

// Writes a file under a temporary name beside it and renames it over the
// final name once the writer is done, so a failed export leaves no partial
// file under that name. Raises an Exception naming the path when the folder
// cannot be written or the writer fails.
void WriteFileAtomically(const QString &fileName, const std::function<void(const QString &temporaryName)> &write);

// Encrypts a PDF so that it can be printed but neither changed nor copied: an
// empty user password (anyone opens it) and a random owner password nobody
// keeps. Writes `target`, a file other than `source`.
void RestrictPdfToPrinting(const QString &source, const QString &target);

// An export filter of prepared reports. The host gives the file name, or the
// filter asks with its own dialog (the list forms' save dialog, which tests
// replace).
class TPrintExportFilter
{
public:
    virtual ~TPrintExportFilter() = default;

    // The number the registry gave the filter (a menu item's tag).
    int Index() const { return m_index; }
    virtual QString Description() const = 0;
    // ".pdf"; added to a file name that lacks it.
    virtual QString Extension() const = 0;

    // The host's file name; empty makes the filter ask.
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    const QString &FileName() const { return m_fileName; }

    // Exports the report; false when the user cancelled a dialog. Raises an
    // Exception naming the path when a file cannot be written.
    bool Export(const TPreparedReport &report, QWidget *owner = nullptr);
    // The files the last export wrote.
    const QStringList &WrittenFiles() const { return m_written; }

    // The name with the filter's extension.
    QString WithExtension(const QString &fileName) const;

protected:
    // Writes the report; the written files go to Written().
    virtual bool Write(const TPreparedReport &report, const QString &fileName) = 0;
    virtual bool AsksFileName() const { return true; }
    QStringList &Written() { return m_written; }

private:
    friend class TPrintExportFilters;
    int m_index = 0;
    QString m_fileName;
    QStringList m_written;
};

// PDF through the engine's writer. A print-only file (a report definition that
// forbids editing) is encrypted so it can be printed but not changed or
// copied; other files carry every permission.
class TPrintPdfExport : public TPrintExportFilter
{
public:
    QString Description() const override { return QStringLiteral("Файл PDF"); }
    QString Extension() const override { return QStringLiteral(".pdf"); }
    void SetPrintOnly(bool printOnly) { m_printOnly = printOnly; }
    bool PrintOnly() const { return m_printOnly; }
    TPdfInfo &Info() { return m_info; }

protected:
    bool Write(const TPreparedReport &report, const QString &fileName) override;

private:
    bool m_printOnly = false;
    TPdfInfo m_info = TPdfInfo::Default();
};

// One workbook sheet: text objects in cells by their positions (the distinct
// edges of the objects make the columns and rows, so gaps stay as empty
// rows), pictures and codes kept as pictures, a page break before each page.
class TPrintExcelExport : public TPrintExportFilter
{
public:
    QString Description() const override { return QStringLiteral("Файл Excel"); }
    QString Extension() const override { return QStringLiteral(".xlsx"); }

protected:
    bool Write(const TPreparedReport &report, const QString &fileName) override;
};

// One picture per page, the page number after the name ("Отчет_2.jpg").
class TPrintImageExport : public TPrintExportFilter
{
public:
    TPrintImageExport(QString format, QString description, QString extension);
    QString Description() const override { return m_description; }
    QString Extension() const override { return m_extension; }
    const QString &Format() const { return m_format; }
    // Dots per inch of the pictures.
    void SetResolution(int dpi) { m_dpi = dpi; }
    // Whether Qt can write the format here (TIFF needs its plugin).
    bool Available() const;
    static QString PageFileName(const QString &fileName, int pageNumber);

protected:
    bool Write(const TPreparedReport &report, const QString &fileName) override;

private:
    QString m_format, m_description, m_extension;
    int m_dpi = 150;
};

// One HTML file with the pages in order, every item at its position.
class TPrintHtmlExport : public TPrintExportFilter
{
public:
    QString Description() const override { return QStringLiteral("Документ HTML"); }
    QString Extension() const override { return QStringLiteral(".html"); }
    static QByteArray Html(const TPreparedReport &report);

protected:
    bool Write(const TPreparedReport &report, const QString &fileName) override;
};

// Plain text on a character grid of 2.54 mm by 4.23 mm (10 characters an
// inch, 6 lines an inch), pages apart by a form feed.
class TPrintTextExport : public TPrintExportFilter
{
public:
    static constexpr double CharWidth = 2.54;
    static constexpr double LineHeight = 25.4 / 6;
    QString Description() const override { return QStringLiteral("Текстовый файл"); }
    QString Extension() const override { return QStringLiteral(".txt"); }
    static QString Text(const TPreparedReport &report);

protected:
    bool Write(const TPreparedReport &report, const QString &fileName) override;
};

// RTF for Word: each text in a frame at its position, pictures and codes in
// frames too, a page break between pages.
class TPrintRtfExport : public TPrintExportFilter
{
public:
    QString Description() const override { return QStringLiteral("Документ Word (RTF)"); }
    QString Extension() const override { return QStringLiteral(".rtf"); }
    static QByteArray Rtf(const TPreparedReport &report);

protected:
    bool Write(const TPreparedReport &report, const QString &fileName) override;
};

// The prepared pages as XML (the prepared-report file's format).
class TPrintXmlExport : public TPrintExportFilter
{
public:
    QString Description() const override { return QStringLiteral("Документ XML"); }
    QString Extension() const override { return QStringLiteral(".xml"); }

protected:
    bool Write(const TPreparedReport &report, const QString &fileName) override;
};

// What the e-mail export hands to the mail hook: the report as a PDF file that
// exists while the hook runs, the name it should carry and a subject.
struct TPrintMailRequest
{
    QString attachment;
    QString attachmentName;
    QString subject;
    // The session of the report being sent (its mailing lists and what the
    // hook stores); null when the host gave none.
    TDMSession *session = nullptr;
};
// The mail hook sends the request (the flow module asks for the recipient,
// subject and text and sends through a mailing list); false when the user
// cancelled. Errors are raised.
using TPrintMailHook = std::function<bool(const TPrintMailRequest &request)>;
void SetPrintMailHook(TPrintMailHook hook);
bool HasPrintMailHook();

// E-mail: the report as PDF handed to the mail hook. Without a hook it says
// that mail is not set up.
class TPrintMailExport : public TPrintExportFilter
{
public:
    static inline const QString NotSetUp = QStringLiteral("Отправка отчетов по электронной почте не настроена");
    QString Description() const override { return QStringLiteral("Электронная почта"); }
    QString Extension() const override { return QStringLiteral(".pdf"); }
    void SetSubject(const QString &subject) { m_subject = subject; }
    void SetPrintOnly(bool printOnly) { m_printOnly = printOnly; }
    void SetSession(TDMSession *session) { m_session = session; }

protected:
    bool Write(const TPreparedReport &report, const QString &fileName) override;
    bool AsksFileName() const override { return false; }

private:
    QString m_subject;
    bool m_printOnly = false;
    TDMSession *m_session = nullptr;
};

// The filters the engine offers, in registration order; the printed-form
// page lists every one in its export menu. The built-in filters are there
// from the first use (TIFF only when Qt's plugin for it is installed).
class TPrintExportFilters
{
public:
    static TPrintExportFilters &Instance();

    // Gives the filter the next index and answers it.
    int Register(std::unique_ptr<TPrintExportFilter> filter);
    void Unregister(int index);
    std::vector<TPrintExportFilter *> Filters() const;
    TPrintExportFilter *Find(int index) const;
    template<class T>
    T *Find() const
    {
        for (const auto &filter : m_filters)
            if (auto *found = dynamic_cast<T *>(filter.get()))
                return found;
        return nullptr;
    }
    // An image filter by its Qt format name ("jpeg", "bmp", "tiff").
    TPrintImageExport *FindImage(const QString &format) const;

private:
    TPrintExportFilters();
    std::vector<std::unique_ptr<TPrintExportFilter>> m_filters;
    int m_next = 1;
};
