#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "TavrelPlayerApp/TavrelPlayerApp.h"

Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

int main(int argc, char* argv[])
{
    TavrelPlayerApp::prepareProcess();
    QApplication app(argc, argv);
    TavrelPlayerApp::configureApplication(TAVREL_VERSION);
    // Read after the application took its own options out of argv.
    const QList<QByteArray> files = TavrelPlayerApp::fileArguments(argc, argv);
    if (TavrelPlayerApp::handOverToRunningPlayer(files))
        return 0;
    TavrelPlayerApp player;
    if (!player.start(files))
        return 1;
    return app.exec();
}
