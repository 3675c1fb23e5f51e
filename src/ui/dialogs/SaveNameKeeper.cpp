#include "ui/dialogs/SaveNameKeeper.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

namespace korvex {

SaveNameKeeper::SaveNameKeeper(QFileDialog& dialog) : QObject(&dialog) {
    nameBox_ = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameBox_ == nullptr) {
        return; // not Qt's own dialog
    }
    connect(nameBox_, &QLineEdit::textChanged, this, &SaveNameKeeper::NameChanged);
    // Emitted after the dialog has rewritten the name for the new type.
    connect(&dialog, &QFileDialog::filterSelected, this, &SaveNameKeeper::FilterSelected);
}

namespace {

bool WildcardSuffix(const QString& name) {
    const QString suffix = QFileInfo(name).suffix();
    return suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')) ||
           suffix.contains(QLatin1Char('['));
}

} // namespace

bool SaveNameKeeper::HasWildcardSuffix(const QString& filter) {
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = patterns.match(filter);
    const QString list = match.hasMatch() ? match.captured(1) : filter;
    return WildcardSuffix(list.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0));
}

void SaveNameKeeper::NameChanged(const QString& name) {
    previous_ = current_;
    current_ = name;
}

void SaveNameKeeper::FilterSelected(const QString& filter) {
    // Undo the dialog's own rewrite only, which left the pattern's wildcard
    // as the name's suffix.
    if (HasWildcardSuffix(filter) && nameBox_->text() != previous_ &&
        WildcardSuffix(nameBox_->text())) {
        nameBox_->setText(previous_);
    }
}

} // namespace korvex
