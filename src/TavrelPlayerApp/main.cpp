#include <clocale>
#include <cstdio>

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "Core/Engine/PlaybackEngine.h"

Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);

    QApplication app(argc, argv);
    // libmpv refuses to start under any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName(QStringLiteral("TavrelPlayer"));
    QCoreApplication::setOrganizationName(QStringLiteral("TavrelPlayer"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION));

    PlaybackEngine engine;

    QQmlApplicationEngine qml;
    qml.rootContext()->setContextProperty(QStringLiteral("engine"), &engine);
    qml.load(QUrl(QStringLiteral("qrc:/qt/qml/TavrelPlayer/Main.qml")));
    if (qml.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
