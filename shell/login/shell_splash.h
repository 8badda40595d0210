#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The loading splash: a borderless window in the middle of the screen,
// shaped as the ellipse inscribed in it, with a caption and the current step.
class TfrmLoading : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmLoading(QWidget *parent = nullptr);

    void SetCaption(const QString &caption);
    QString Caption() const;
    QString StatusText() const;

    // Shows a step. With seconds above 0 the text becomes the caption, the
    // "Закрыть" button counts down the seconds ("Закрыть(n)") while the event
    // loop runs, and the wait ends early when the button is pressed.
    void ShowStatus(const QString &text, int seconds = 0);

    QPushButton *CloseButton() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_caption;
    QLabel *m_progress;
    QPushButton *m_close;
    bool m_closePressed = false;
};
