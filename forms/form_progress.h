#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The wait window shown while a long operation runs: the operation's name,
// a count, a bar with the percent and a Cancel button. There is at most one;
// ShowWaitForm and HideWaitForm nest, and the main window is disabled while it
// exists. It appears on the first progress report (WaitFormProgress).
class TFormProgress : public QWidget
{
    Q_OBJECT

public:
    explicit TFormProgress(QWidget *owner = nullptr);

    bool Cancelled() const { return m_cancelled; }
    // How many ShowWaitForm calls beyond the first are still open.
    int NestingCount() const { return m_nesting; }

    // Shows the window with one report: the bar at percent, the name label
    // with the caption, the count label with the count (empty for 0 or less).
    void ShowProgress(const QString &caption, int count, int percent);

    QLabel *NameLabel() const { return m_name; }
    QLabel *CountLabel() const { return m_count; }
    QProgressBar *Bar() const { return m_bar; }
    QPushButton *CancelButton() const { return m_cancel; }

private:
    friend void ShowWaitForm();
    friend void HideWaitForm();

    QLabel *m_name;
    QLabel *m_count;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    bool m_cancelled = false;
    int m_nesting = 0;
};

// The window the wait window belongs to and disables (the main window).
void SetWaitFormOwner(QWidget *mainWindow);

// Creates the wait window (hidden) and disables the main window, or adds one
// to the nesting count when it exists.
void ShowWaitForm();
// Takes one off the nesting count; the outermost call enables the main window
// and frees the wait window. Without a wait window nothing happens.
void HideWaitForm();
TFormProgress *WaitForm();

// The progress handler's part of the wait window: when it exists, shows it
// with the report, lets the event loop run and raises TIgnorExportException
// "Операция прервана пользователем" once Cancel was pressed. Answers false
// when there is no wait window (the caller writes the report elsewhere).
bool WaitFormProgress(const QString &caption, int count, int percent);
