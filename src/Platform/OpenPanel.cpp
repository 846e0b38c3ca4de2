/*
 * Lets the user pick files and folders together in Qt's widget file dialog and hands them back as
 * URLs. choose() opens a panel and suspends until it finishes. Pressing Open runs accept(), which
 * reads the visible view's selection, or the typed names when nothing is selected, into m_chosen
 * before it ends the dialog. That order matters, because choose() reads m_chosen as soon as
 * finished arrives.
 */
#include "Platform/OpenPanel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorosignal.h>

#include "Features/Playlist/PlaylistManager.h"

namespace {

// The platform types the panel offers, by their MIME names; each brings its
// own file name patterns and those of the types derived from it.
constexpr const char* kAllowedTypes[] = {
    "video/mp4", "video/quicktime", "video/x-msvideo", "image/png", "image/jpeg", "image/gif",
    "image/tiff", "image/heic", "image/heif", "image/bmp", "image/webp",
};

} // namespace

OpenPanel::OpenPanel(QWidget* parent) : QFileDialog(parent)
{
    // The view lookups here and in accept() need Qt's own widgets; a native dialog has no listView
    // or treeView child to find.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilter(allowedTypesFilter());
    setWindowTitle(QStringLiteral("Open"));
    // Folders stay selectable alongside files.
    for (const char* name : {"listView", "treeView"}) {
        if (auto* view = findChild<QAbstractItemView*>(QLatin1String(name)))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

QString OpenPanel::allowedTypesFilter()
{
    // A set, since an extension from the playlist and a MIME type's glob can give the same
    // pattern.
    QSet<QString> patterns;
    for (const QString& ext : PlaylistManager::videoExtensions())
        patterns.insert(QStringLiteral("*.") + ext);
    const QMimeDatabase db;
    for (const QMimeType& type : db.allMimeTypes()) {
        const QString name = type.name();
        bool allowed = name.startsWith(QLatin1String("video/")) || name.startsWith(QLatin1String("image/"));
        // Types named outside video/ and image/ still count when they inherit from one that is
        // inside.
        for (const QString& parent : type.allAncestors())
            allowed = allowed || parent.startsWith(QLatin1String("video/")) || parent.startsWith(QLatin1String("image/"));
        for (const char* t : kAllowedTypes)
            allowed = allowed || name == QLatin1String(t);
        if (!allowed)
            continue;
        for (const QString& glob : type.globPatterns())
            patterns.insert(glob);
    }
    // A set has no fixed order; sorting keeps the filter text the same from run to run.
    QStringList sorted(patterns.begin(), patterns.end());
    sorted.sort();
    return QStringLiteral("Movies and Images (%1)").arg(sorted.join(QLatin1Char(' ')));
}

void OpenPanel::accept()
{
    // Whatever is selected in the visible view, folders included.
    QList<QUrl> chosen;
    QAbstractItemView* view = nullptr;
    // The dialog shows its folder in a list or a detail view (the places
    // sidebar is another view, not a selection of items).
    for (const char* name : {"listView", "treeView"}) {
        auto* candidate = findChild<QAbstractItemView*>(QLatin1String(name));
        if (candidate && candidate->isVisible() && candidate->selectionModel() && candidate->selectionModel()->hasSelection()) {
            view = candidate;
            break;
        }
    }
    if (view) {
        QModelIndexList rows;
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) {
            // The detail view selects whole rows, one index per column; keeping column 0 gives
            // each item once.
            if (index.column() == 0)
                rows << index;
        }
        // Sorted by the view's own rows, before any mapping to the source model, whose rows may be
        // ordered differently.
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        for (QModelIndex index : rows) {
            auto* model = view->model();
            // Unwraps proxies one by one, moving index and model together, because filePath() only
            // accepts an index of the file system model itself.
            while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model)) {
                index = proxy->mapToSource(index);
                model = proxy->sourceModel();
            }
            if (auto* fs = qobject_cast<QFileSystemModel*>(model))
                chosen << QUrl::fromLocalFile(fs->filePath(index));
        }
    }
    if (chosen.isEmpty()) {
        // Nothing selected in the view: a typed name, or a folder to enter.
        const QStringList typed = selectedFiles();
        // A single typed folder is entered and the panel stays open, unless it is the folder
        // already shown, which is chosen instead.
        if (typed.size() == 1 && QFileInfo(typed.first()).isDir() && !directory().absolutePath().isEmpty()
            && QFileInfo(typed.first()).absoluteFilePath() != directory().absolutePath()) {
            setDirectory(typed.first());
            return;
        }
        for (const QString& path : typed) {
            if (QFileInfo::exists(path))
                chosen << QUrl::fromLocalFile(path);
        }
    }
    m_chosen = chosen;
    // Ends the dialog directly: QFileDialog::accept() would enter a selected folder instead of
    // returning it.
    done(QDialog::Accepted);
}

QCoro::Task<QList<QUrl>> OpenPanel::choose(QWidget* parent)
{
    QPointer<OpenPanel> panel(new OpenPanel(parent));
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    panel->open();
    const auto result = co_await qCoro(panel.data(), &QDialog::finished);
    // The parent may have deleted the panel while the coroutine was suspended.
    if (!panel)
        co_return {};
    QList<QUrl> urls = result == QDialog::Accepted ? panel->chosenURLs() : QList<QUrl>{};
    panel->deleteLater();
    co_return urls;
}
