#include "ui/windows/frmText.h"

#include "ui/accessibility/WindowAccessible.h"
#include "ui/desktop/Twips.h"
#include "ui/text/TextView.h"
#include "ui/widgets/Fonts.h"

namespace korvex {

frmText::frmText() : ViewerWindow(ScreenFit::Free) {
    WindowAccessible::Install();
    setObjectName(QStringLiteral("frmText"));
    resize(Twips::Size(7695, 5655));

    // Read-only, unwrapped, both scroll bars always shown.
    txtText = new TextView(this);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setAccessibleName(QStringLiteral("Block text"));
    txtText->setFont(Fonts::CourierNew9());
    Hold(txtText);
}

void frmText::SetText(const QString& caption, TextLines text) {
    const TextEncoding encoding = TextView::OpeningEncoding(text.Bytes());
    txtText->SetText(std::move(text));
    txtText->SetEncoding(encoding);
    setWindowTitle(caption);
}

} // namespace korvex
