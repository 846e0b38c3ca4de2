#pragma once

#include <QFileDialog>
#include <QList>
#include <QUrl>

#include <qcoro/qcorotask.h>

// The Open panel: several files and folders at once, filtered to movie, video
// and image types. Qt's own dialog takes either files or one folder, so its
// accept is widened to take whatever is selected in its view.
class OpenPanel : public QFileDialog
{
    Q_OBJECT

public:
    explicit OpenPanel(QWidget* parent = nullptr);

    // The chosen items, in the order the view lists them; empty until accepted.
    QList<QUrl> chosenURLs() const { return m_chosen; }

    // The name filter of the allowed types ("Movies and Images (*.mp4 ...)").
    static QString allowedTypesFilter();

    // Shows a panel and waits for the answer: the chosen URLs, or none when
    // cancelled.
    static QCoro::Task<QList<QUrl>> choose(QWidget* parent = nullptr);

public Q_SLOTS:
    void accept() override;

private:
    QList<QUrl> m_chosen;
};
