#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvex {

// "Find block": a small modeless window with a text box for a block name or
// a pattern (`*`, `?`, `[...]`: NamePattern) and "Find next", as high as its
// controls. Return in the box or a click on the button asks the main window
// for the next match; the window only shows what it answered ("No block
// matches"). Escape closes it.
class frmFind : public QWidget {
    Q_OBJECT
public:
    static const QString NoMatch;

    explicit frmFind(QWidget* owner);

    QString Text() const;
    // Shows the window with the text selected for typing over; the first
    // time beside its owner, within the screen's work area and clear of
    // keepClear (the block list, whose found row must stay in sight).
    void ShowOver(QWidget* owner, const QWidget* keepClear);
    // The outcome of the last search: found clears the message.
    void ShowOutcome(bool found);
    void SetFindEnabled(bool enabled);

    QLineEdit* txtFind;
    QPushButton* cmdFindNext;
    QLabel* labStatus;

signals:
    void FindNextRequested(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Place();

    bool placed_ = false;
    bool placedWithFrame_ = false;
    QWidget* owner_ = nullptr;
    const QWidget* keepClear_ = nullptr;
};

} // namespace korvex
