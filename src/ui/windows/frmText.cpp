/*
 * Fills the text viewer and carries out its searches. SetText hands the text to a TextView
 * together with the encoding it opens in; FindInView turns what was typed into bytes of the view's
 * current encoding, searches the view's own bytes and selects the hit. Search offsets serve
 * directly as selection offsets, so both must count bytes of the same text.
 */
#include "ui/windows/frmText.h"

#include "ui/accessibility/WindowAccessible.h"
#include "ui/geometry/Twips.h"
#include "ui/text/TextView.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/Fonts.h"

#include "operations/search/FixedFinder.h"
#include "operations/search/TextForms.h"
#include "viewing/ByteFind.h"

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
    HoldFindBar(new FindBar(false, this));
}

void frmText::SetText(const QString& caption, TextLines text) {
    // Worked out before the next line moves the text away, since its bytes can't be relied on
    // afterwards.
    const TextEncoding encoding = TextView::OpeningEncoding(text.Bytes());
    txtText->SetText(std::move(text));
    txtText->SetEncoding(encoding);
    setWindowTitle(caption);
}

QString frmText::FindInView(const FindBar& bar, bool backwards) {
    // The bytes the text holds for what was typed, in the encoding it is read in.
    std::string needle;
    // A typed é becomes the bytes C3 A9 in UTF-8 but the single byte E9 in Windows-1252. Where
    // Encode fails, the search ends here as not found.
    if (txtText->Encoding() == TextEncoding::Utf8) {
        needle = bar.Text().toStdString();
    } else if (!TextForms::Encode(TextCodec::Characters(bar.Text()), SearchEncoding::Cp1252,
                                  needle)) {
        return FindBar::NotFound;
    }
    const FixedFinder finder(needle);
    const std::string_view bytes = txtText->Lines().Bytes();
    // From the character after the selection's start, so that the next
    // search goes past the occurrence selected.
    const int64_t from = txtText->HasSelection() && !backwards ? txtText->SelectionStart() + 1
                         : txtText->HasSelection()             ? txtText->SelectionStart()
                                                               : txtText->CaretPosition();
    // With a selection starting at 10, forward searches from 11 and backward from 10; with none,
    // both start at the caret.
    const ByteFind::Outcome found =
        ByteFind::Next(finder, reinterpret_cast<const unsigned char*>(bytes.data()),
                       static_cast<int64_t>(bytes.size()), from,
                       backwards ? ByteFind::Direction::Backward : ByteFind::Direction::Forward);
    if (found.result != ByteFind::Result::Found) {
        return FindBar::NotFound;
    }
    // A hit at 40 for a three-byte needle selects 40 to 43, the end being one past the last byte.
    const auto start = static_cast<uint32_t>(found.offset);
    const auto end = static_cast<uint32_t>(found.offset + static_cast<int64_t>(needle.size()));
    txtText->Select(start, end);
    // The start is scrolled to last, so it has the final say when both ends can't be in view.
    txtText->ScrollTo(end);
    txtText->ScrollTo(start);
    // An empty result means a hit without wrapping; otherwise the text returned tells where the
    // search went on.
    if (!found.wrapped) {
        return {};
    }
    return backwards ? QStringLiteral("Went on from the end")
                     : QStringLiteral("Went on from the start");
}

} // namespace korvex
