#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace korvex {

// The viewers' find bar, below the view: a text box, for the hex viewer a
// "Hex bytes" choice, and a line saying how the last search went ("Not
// found"). Return finds the next occurrence, Shift+Return the previous one;
// Escape hides the bar and gives the view back the keyboard.
class FindBar : public QWidget {
    Q_OBJECT
public:
    static const QString NotFound;

    FindBar(bool offerHex, QWidget* parent);

    QString Text() const;
    bool HexBytes() const;
    // Shows the bar with the text selected for typing over.
    void Open();
    void ShowStatus(const QString& text);
    QString Status() const;

    QLineEdit* txtFindText;
    QCheckBox* chkHexBytes = nullptr;
    QLabel* labFindStatus;

signals:
    void FindRequested(bool backwards);
    void Closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace korvex
