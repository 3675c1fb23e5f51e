/*
 * Puts a MIME object on the selection clipboard that holds a function instead of text. Each
 * request for data calls that function again, so whatever it captures must stay usable for as long
 * as the offer stands, which can be long after Offer returns.
 */
#include "ui/text/PrimarySelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <new>

namespace korvex {

namespace {

// Plain text made on request.
class LazyText : public QMimeData {
public:
    explicit LazyText(std::function<QString()> text) : text_(std::move(text)) {}

    QStringList formats() const override {
        return {QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (!mimeType.startsWith(QLatin1String("text/plain"))) {
            return {};
        }
        try {
            const QString text = text_();
            // Qt may ask for a string directly; other requests get UTF-8 bytes, matching the
            // charset in the offered formats.
            if (type.id() == QMetaType::QString) {
                return text;
            }
            return text.toUtf8();
        } catch (const std::bad_alloc&) {
            // A huge selection may not fit into memory; the request is then answered with no data
            // instead of an exception passing through Qt.
            return {};
        }
    }

private:
    std::function<QString()> text_;
};

} // namespace

void PrimarySelection::Offer(std::function<QString()> text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || !clipboard->supportsSelection()) {
        return;
    }
    // The clipboard takes ownership of the object and deletes it when it is replaced.
    clipboard->setMimeData(new LazyText(std::move(text)), QClipboard::Selection);
}

} // namespace korvex
