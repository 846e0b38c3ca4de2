#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "TavrelPlayerApp/TavrelPlayerApp.h"

Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

int main(int argc, char* argv[])
{
    TavrelPlayerApp::prepareProcess();
    QApplication app(argc, argv);
    TavrelPlayerApp::configureApplication(TAVREL_VERSION);
    TavrelPlayerApp player;
    if (!player.start())
        return 1;
    return app.exec();
}
