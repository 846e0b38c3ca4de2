#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "Platform/SingleInstance.h"
#include "Platform/TerminationSignals.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"

Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

int main(int argc, char* argv[])
{
    TavrelPlayerApp::prepareProcess();
    QApplication app(argc, argv);
    TavrelPlayerApp::configureApplication(TAVREL_VERSION);
    // Read after the application took its own options out of argv.
    const QList<QByteArray> files = TavrelPlayerApp::fileArguments(argc, argv);

    // One player per session, settled before any of the player is built.
    auto singleInstance = std::make_unique<SingleInstance>();
    switch (singleInstance->claim(TavrelPlayerApp::fileURLs(files))) {
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::Failed:
        return 1;
    case SingleInstance::Claim::Listening:
        break;
    }

    // A logout, `kill` or Ctrl+C quits as the Quit command does: the decoder
    // ends in order and the socket's file goes away.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, &QCoreApplication::quit);

    TavrelPlayerApp player(std::move(singleInstance));
    if (!player.start(files))
        return 1;
    return app.exec();
}
