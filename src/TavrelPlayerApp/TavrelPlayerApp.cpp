/*
 * Builds the player around one AppDelegate and takes it down again. The static steps come first,
 * prepareProcess() before the QApplication and configureApplication() after it; start() then makes
 * the video layer, compiles and loads the QML, passes on the files and connects later open
 * requests. The scene receives the engine and the delegate as plain pointers, so it has to go
 * before them: stop() and the destructor both drop the single instance, then the QML engine, and
 * leave the delegate for last.
 */
#include "TavrelPlayerApp/TavrelPlayerApp.h"

#include <clocale>
#include <cstdio>

#include <QCoreApplication>
#include <QFont>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Core/Model/WindowState.h"
#include "Core/Renderer/MPVVideoLayer.h"
#include "Core/Renderer/MPVVideoView.h"
#include "UI/Components/ControlMath.h"
#include "UI/Components/SeekBarModel.h"
#include "UI/Components/ShownItemsAccessibility.h"
#include "UI/Components/SpringEasing.h"
#include "UI/Components/SoftShadowView.h"
#include "UI/Components/ThumbnailImageView.h"
#include "UI/Player/ControlBarModel.h"
#include "UI/Player/DisplayedImageView.h"
#include "UI/Player/OSDManager.h"
#include "UI/Player/PlayerViewModel.h"
#include "UI/Player/ShortcutGuideModel.h"
#include "UI/Sidebar/BookmarkImageProvider.h"
#include "UI/Sidebar/SidePanelModel.h"
#include "UI/Sidebar/WrappingHStack.h"
#include "Features/Bookmark/BookmarkManager.h"
#include "Features/Filter/FilterManager.h"
#include "Features/Playlist/PlaylistManager.h"
#include "Features/Track/TrackManager.h"
#include "UI/Settings/KeyBindingListModel.h"
#include "UI/Settings/KeyRecorder.h"
#include "UI/Settings/StoredSetting.h"
#include "Platform/NativePath.h"
#include "Platform/SessionBus.h"
#include "TavrelPlayerApp/PlayAndQuitHook.h"

void TavrelPlayerApp::prepareProcess()
{
    // On a pipe or a file, stdout would be buffered in blocks; this lets each line out as it ends.
    // setvbuf has to precede any other use of the stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SessionBus::preventLaunchingABus();
    // Qt reads this choice when it sets up its first window, so it cannot be made later.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

// On Unix the QApplication constructor sets the locale from the environment, so the numeric locale
// set here would be lost if this ran before it.
void TavrelPlayerApp::configureApplication(const char* version)
{
    // libmpv refuses to start under any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    // Qt derives the default QSettings and QStandardPaths locations from these two names; changing
    // either one moves them.
    QCoreApplication::setApplicationName(QStringLiteral("TavrelPlayer"));
    QCoreApplication::setOrganizationName(QStringLiteral("TavrelPlayer"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(version));
    // The views restyle the Basic controls into the dark look; without a
    // style set, Qt would pick Fusion and its light palette.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The system faces have no Hangul (the Korean action names); these do.
    QFont::insertSubstitution(QStringLiteral("Inter"), QStringLiteral("NanumGothic"));
    QFont::insertSubstitution(QStringLiteral("JetBrains Mono"), QStringLiteral("NanumGothicCoding"));
    ShownItemsAccessibility::install();
    registerQmlTypes();
}

void TavrelPlayerApp::registerQmlTypes()
{
    // Static because Qt's type registry is shared by the whole process: a direct call followed by
    // configureApplication() registers the types once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    constexpr const char* uri = "TavrelPlayer";
    qmlRegisterType<MPVVideoView>(uri, 1, 0, "MPVVideoView");
    qmlRegisterType<PlayerViewModel>(uri, 1, 0, "PlayerViewModel");
    qmlRegisterType<DisplayedImageView>(uri, 1, 0, "DisplayedImageView");
    qmlRegisterType<ControlBarModel>(uri, 1, 0, "ControlBarModel");
    qmlRegisterType<SeekBarModel>(uri, 1, 0, "SeekBarModel");
    qmlRegisterType<ThumbnailImageView>(uri, 1, 0, "ThumbnailImageView");
    qmlRegisterType<SoftShadowView>(uri, 1, 0, "SoftShadowView");
    // The factory runs once per QML engine, which then owns the object and deletes it.
    qmlRegisterSingletonType<ControlMath>(uri, 1, 0, "ControlMath",
                                          [](QQmlEngine*, QJSEngine*) -> QObject* { return new ControlMath; });
    // Uncreatable types can be named in QML, for their properties, enums and signals, but
    // declaring one there fails with the given message.
    qmlRegisterUncreatableType<ThumbnailGenerator>(uri, 1, 0, "ThumbnailGenerator",
                                                   QStringLiteral("made by the engine"));
    qmlRegisterType<WrappingHStack>(uri, 1, 0, "WrappingHStack");
    qmlRegisterType<SidePanelModel>(uri, 1, 0, "SidePanelModel");
    qmlRegisterType<ShortcutGuideModel>(uri, 1, 0, "ShortcutGuideModel");
    qmlRegisterUncreatableType<FilterManager>(uri, 1, 0, "FilterManager", QStringLiteral("made by the engine"));
    qmlRegisterUncreatableType<PlaylistManager>(uri, 1, 0, "PlaylistManager", QStringLiteral("made by the engine"));
    qmlRegisterUncreatableType<TrackManager>(uri, 1, 0, "TrackManager", QStringLiteral("made by the engine"));
    qmlRegisterUncreatableType<BookmarkManager>(uri, 1, 0, "BookmarkManager", QStringLiteral("made by the engine"));
    qmlRegisterType<StoredSetting>(uri, 1, 0, "StoredSetting");
    qmlRegisterType<KeyRecorder>(uri, 1, 0, "KeyRecorder");
    qmlRegisterType<KeyBindingListModel>(uri, 1, 0, "KeyBindingListModel");
    qmlRegisterSingletonType<SettingsFormat>(uri, 1, 0, "SettingsFormat",
                                             [](QQmlEngine*, QJSEngine*) -> QObject* { return new SettingsFormat; });
    // QML knows this class as Spring, not by its C++ name.
    qmlRegisterSingletonType<SpringEasing>(uri, 1, 0, "Spring",
                                           [](QQmlEngine*, QJSEngine*) -> QObject* { return new SpringEasing; });
    qmlRegisterUncreatableType<OSDManager>(uri, 1, 0, "OSDManager", QStringLiteral("made by the engine"));
    // Registering a bare meta-object needs no QObject class and gives QML the enums declared in
    // it.
    qmlRegisterUncreatableMetaObject(PlayerState::staticMetaObject, uri, 1, 0, "PlayerState",
                                     QStringLiteral("a value of the engine"));
    qmlRegisterUncreatableMetaObject(OSDMessage::staticMetaObject, uri, 1, 0, "OSDMessage",
                                     QStringLiteral("a value of the on-screen display"));
    qmlRegisterUncreatableType<PlaybackEngine>(uri, 1, 0, "PlaybackEngine", QStringLiteral("made by the delegate"));
    qmlRegisterUncreatableType<WindowState>(uri, 1, 0, "WindowState", QStringLiteral("made by the engine"));
    qmlRegisterUncreatableType<AppDelegate>(uri, 1, 0, "AppDelegate", QStringLiteral("made by the application"));
    qmlRegisterUncreatableType<PiPManager>(uri, 1, 0, "PiPManager", QStringLiteral("made by the engine"));
    qmlRegisterUncreatableType<PipWindowController>(uri, 1, 0, "PipWindowController",
                                                    QStringLiteral("made by picture in picture"));
    qmlRegisterUncreatableType<RecentFilesMenu>(uri, 1, 0, "RecentFilesMenu", QStringLiteral("made by the delegate"));
}

void TavrelPlayerApp::chooseRenderLoop(bool swapsWaitForRefresh)
{
    if (swapsWaitForRefresh || qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        return;
    qputenv("QSG_RENDER_LOOP", "basic");
}

TavrelPlayerApp::TavrelPlayerApp(std::unique_ptr<SingleInstance> singleInstance)
    : m_delegate(std::make_unique<AppDelegate>()), m_singleInstance(std::move(singleInstance))
{
}

// The views go first, then the delegate with the video layer they showed and the engine.
TavrelPlayerApp::~TavrelPlayerApp()
{
    // After stop() both pointers are already null and these resets do nothing; when start()
    // failed, this is where the scene goes.
    m_singleInstance.reset();
    m_qml.reset();
}

bool TavrelPlayerApp::stop(std::chrono::milliseconds patience)
{
    m_singleInstance.reset();
    m_qml.reset();
    // The deadline starts counting when it is constructed, here, so time spent destroying the
    // views is not taken from the patience. The delegate is deliberately kept, since its decoder
    // is what is waited for.
    return m_delegate->engine()->decoder()->waitForShutdown(QDeadlineTimer(patience));
}

QList<QByteArray> TavrelPlayerApp::fileArguments(int argc, char** argv)
{
    // Index 0 is the program's name: with argc 3 the list holds argv[1] and argv[2]. Nothing is
    // filtered, so options must already have been taken out of argv.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

QList<QUrl> TavrelPlayerApp::fileURLs(const QList<QByteArray>& fileArguments)
{
    // Both main's claim and start() resolve names through here, so a file handed to a running
    // player and one opened by this process get their URLs in the same way.
    return SingleInstance::urlsFromArguments(fileArguments, NativePath::currentDirectory());
}

bool TavrelPlayerApp::start(const QList<QByteArray>& fileArguments)
{
    // The video layer's thread loads the OpenGL driver while the views' QML
    // is compiled; then mpv's render context is made and mpv opens and
    // decodes the first file while the views are being built.
    const QUrl main(QStringLiteral("qrc:/qt/qml/TavrelPlayer/Main.qml"));
    m_delegate->createVideoLayer(MPVVideoLayer::Start::InBackground);
    m_qml = std::make_unique<QQmlApplicationEngine>();
    // The QML engine takes ownership of the provider and deletes it with itself, which happens
    // before the delegate and its playback engine go.
    m_qml->addImageProvider(QString::fromLatin1(BookmarkImageProvider::kName),
                            new BookmarkImageProvider(m_delegate->engine()->bookmarks()));
    {
        // The engine keeps what it compiled for the load below.
        QQmlComponent compiled(m_qml.get(), main, QQmlComponent::PreferSynchronous);
    }
    m_delegate->finishVideoLayer();
    const MPVVideoLayer* layer = m_delegate->videoLayer();
    // Asked after finishVideoLayer(), when the layer is ready to answer, and before load() creates
    // the first window. A software rasterizer gives false and selects the basic loop; a hardware
    // one, or no layer at all, gives true and leaves the choice to Qt.
    chooseRenderLoop(!(layer && layer->rastersInSoftware()));
    if (const QList<QUrl> urls = fileURLs(fileArguments); !urls.isEmpty())
        m_delegate->application(urls);

    // Has to precede load(): the root object gets these values while it is being created, so its
    // first bindings already see them.
    m_qml->setInitialProperties({
        {QStringLiteral("engine"), QVariant::fromValue(m_delegate->engine())},
        {QStringLiteral("appDelegate"), QVariant::fromValue(m_delegate.get())},
    });
    m_qml->load(main);
    // A qrc URL loads synchronously, so a missing window here means that loading failed, not that
    // it is still under way.
    QQuickWindow* window = playerWindow();
    if (!window)
        return false;
    m_delegate->applicationDidFinishLaunching(window);

    // main passes in the instance it has claimed; this branch serves an application constructed
    // without one.
    if (!m_singleInstance) {
        m_singleInstance = std::make_unique<SingleInstance>();
        m_singleInstance->listen();
    }
    // The delegate is the context object, so the connection ends with it and the raw pointer in
    // the lambda is not used afterwards.
    QObject::connect(m_singleInstance.get(), &SingleInstance::openRequested, m_delegate.get(),
                     [delegate = m_delegate.get()](const QList<QUrl>& urls) { delegate->application(urls); });
    // A player that is quitting takes no more requests: a later start becomes
    // the player instead of waiting for an answer.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, m_singleInstance.get(), &SingleInstance::close);
    // Comes last because the hook takes the player window, which exists only once the scene is
    // loaded.
    PlayAndQuitHook::installIfRequested(*this);
    return true;
}

QQuickWindow* TavrelPlayerApp::playerWindow() const
{
    // Covers calls before start(), after stop() and after a failed load. A first root object that
    // is not a QQuickWindow also yields null, through the cast below.
    if (!m_qml || m_qml->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow*>(m_qml->rootObjects().constFirst());
}

QQuickWindow* TavrelPlayerApp::settingsWindow() const
{
    QQuickWindow* player = playerWindow();
    QVariant window;
    // Calls a function of the root QML object by name, so renaming it there shows up only at run
    // time, as a null window. The result is received as a QVariant, the type an unannotated QML
    // function returns.
    if (!player || !QMetaObject::invokeMethod(player, "buildSettingsWindow", Q_RETURN_ARG(QVariant, window)))
        return nullptr;
    return qobject_cast<QQuickWindow*>(window.value<QObject*>());
}
