#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "Platform/Log.h"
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
    const int status = app.exec();
    if (!player.stop(TavrelPlayerApp::kMPVClosePatience)) {
        // mpv's core is busy (reading a large subtitle takes many seconds) and
        // closes only when it is done. Nothing is left to write: the settings
        // and the database are written as they change, and the socket is
        // gone. The process ends here, with everything mpv's threads still
        // reach left in place.
        Log::line("App", "mpv is still busy: quitting without waiting for it to close");
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
