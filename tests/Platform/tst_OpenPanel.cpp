/*
 * Drives the file panel as a user would, by selecting what its view shows and accepting. The first
 * test fills a scratch folder with a subfolder, a movie and a text file, waits for the view to
 * list it and compares the chosen URLs. The second looks only at the text of the filter.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QtTest>

#include "Platform/OpenPanel.h"
#include "support/TestSupport.h"

class TestOpenPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptTakesSelectedFoldersAndFiles()
    {
        const QString dir = testsupport::scratchDir("panel");
        QDir(dir).mkpath("Season 1");
        QFile f(QDir(dir).filePath("clip one.mp4"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QFile other(QDir(dir).filePath("notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        OpenPanel panel;
        panel.setDirectory(dir);
        panel.show();
        auto* model = panel.findChild<QFileSystemModel*>();
        QVERIFY(model);
        QAbstractItemView* view = nullptr;
        // QFileSystemModel reads folders in the background, so the rows come late. Two rows out of
        // three entries mean that the listing is there and notes.txt is hidden.
        QVERIFY(testsupport::waitUntil([&] {
            for (const char* name : {"listView", "treeView"}) {
                auto* v = panel.findChild<QAbstractItemView*>(QLatin1String(name));
                if (v && v->isVisible() && v->model() && v->model()->rowCount(v->rootIndex()) == 2)
                    view = v;
            }
            return view != nullptr;
        }, 5000));
        // The filter hides what is neither a folder nor an allowed type.
        view->selectAll();
        panel.accept();
        QCOMPARE(panel.result(), int(QDialog::Accepted));
        QList<QUrl> chosen = panel.chosenURLs();
        // The order of the selection is not relied on; "S" sorts before "c", so the folder comes
        // first.
        std::sort(chosen.begin(), chosen.end());
        QCOMPARE(chosen, (QList<QUrl>{QUrl::fromLocalFile(dir + "/Season 1"), QUrl::fromLocalFile(dir + "/clip one.mp4")}));
    }

    void theFilterOffersMoviesAndImages()
    {
        const QString filter = OpenPanel::allowedTypesFilter();
        // The space or bracket after a pattern marks its end, so "*.mp4" is not found inside a
        // longer one such as "*.mp4v".
        for (const char* pattern : {"*.mp4", "*.mkv", "*.mov", "*.avi", "*.png", "*.jpg", "*.heic", "*.webp", "*.tiff"})
            QVERIFY2(filter.contains(QLatin1String(pattern) + QLatin1Char(' ')) || filter.contains(QLatin1String(pattern) + QLatin1Char(')')), pattern);
        QVERIFY(!filter.contains(QLatin1String("*.txt")));
        QVERIFY(!filter.contains(QLatin1String("*.srt ")));
    }
};

TAVREL_TEST_MAIN(TestOpenPanel, QApplication)
#include "tst_OpenPanel.moc"
