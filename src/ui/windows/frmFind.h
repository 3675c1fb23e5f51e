#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvex {

// "Find block": a small modeless window with a text box for a block name or
// a pattern (`*`, `?`, `[...]`: NamePattern) and "Find next". Return in the box or a click on the
// button asks the main window for the next match; the window only shows
// what it answered ("No block matches"). Escape closes it.
class frmFind : public QWidget {
    Q_OBJECT
public:
    static const QString NoMatch;

    explicit frmFind(QWidget* owner);

    QString Text() const;
    // Shows the window, centred on its owner the first time, with the text
    // selected for typing over.
    void ShowOver(QWidget* owner);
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
    bool placed_ = false;
};

} // namespace korvex
