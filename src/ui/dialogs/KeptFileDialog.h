#pragma once

#include <QPointer>
#include <QSize>

#include <functional>

class QFileDialog;
class QWidget;

namespace korvex {

// One file dialog for one purpose, made on first use and shown again for
// every later request from the same owner. A new dialog at every request
// would cost memory at every showing that its deletion does not give back:
// the dialog loads the style's icons afresh (tool buttons, file and folder
// icons), and Qt keeps the pixmaps of every icon painted in its pixmap cache
// under keys of their own, up to the cache's limit of 10 MB.
//
// The kept dialog is a child of its owner and goes with it; the keeper
// deletes it when it goes first. The keeper outlives its leases.
class KeptFileDialog {
public:
    using Maker = std::function<QFileDialog*(QWidget* parent)>;

    // The dialog for one request, until the lease ends: the kept one, or
    // one of the lease's own that it deletes.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        ~Lease();

        // A dialog of the lease's own, deleted with it.
        static Lease Own(QFileDialog* dialog);

        // Null once the dialog's owner has deleted it.
        QFileDialog* Dialog() const;

    private:
        friend class KeptFileDialog;
        Lease(KeptFileDialog* keeper, QFileDialog* dialog);

        KeptFileDialog* keeper_;
        QPointer<QFileDialog> dialog_;
    };

    explicit KeptFileDialog(Maker maker);
    KeptFileDialog(const KeptFileDialog&) = delete;
    KeptFileDialog& operator=(const KeptFileDialog&) = delete;
    ~KeptFileDialog();

    // The kept dialog for parent, made on first use or when parent is not
    // the one it was made for, and made ready to open as a new one would:
    // no text in its name box, the list's selection cleared, the keyboard
    // in the name box, its size the one Qt gives a new dialog, and the focus
    // connection Qt left behind at the last showing dropped. While the
    // kept one is leased (a request during another), a new one of the
    // lease's own.
    Lease Take(QWidget* parent);

private:
    void Reset();

    Maker maker_;
    QPointer<QFileDialog> dialog_;
    QSize madeSize_;
    bool leased_ = false;
};

} // namespace korvex
