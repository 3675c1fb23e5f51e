#pragma once

#include <QString>
#include <QWidget>

namespace korvex {

class RepaintThrottle;

// A one-line label for a changing figure. Setting the text takes effect at
// once; the label repaints at most about 30 times a second.
class PercentLabel : public QWidget {
    Q_OBJECT
public:
    explicit PercentLabel(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    RepaintThrottle* throttle_;
};

} // namespace korvex
